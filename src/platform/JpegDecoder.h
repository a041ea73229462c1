#pragma once
// JPEG pictures (logos, signatures, the about box's picture) decoded with
// libjpeg into plain RGB rows. A damaged, truncated or unsupported picture
// raises Exception with libjpeg's own message; it never aborts the process.

#include <cstddef>
#include <string>
#include <vector>

struct DecodedPicture {
    int width = 0;
    int height = 0;
    // Three bytes (R, G, B) per pixel, rows top to bottom, no padding.
    std::vector<unsigned char> rgb;
};

// The smallest size the caller needs: a large picture is decoded at the
// smallest of libjpeg's scales (1/2, 1/4, 1/8) that keeps both sides at least
// this large, which is much faster than decoding it whole for a small preview.
// Zero sides decode at full size.
struct JpegTargetSize {
    int width = 0;
    int height = 0;
};

// Throws Exception: libjpeg's message for a picture it cannot decode (no
// JPEG, a damaged header, data that ends early), or "La imagen es demasiado
// grande" for a picture over kMaxJpegPixels at the chosen scale.
DecodedPicture decodeJpeg(const unsigned char* data, std::size_t size, JpegTargetSize target = {});
// As decodeJpeg; also throws "No se puede leer el archivo <path>" when the file cannot be read.
DecodedPicture decodeJpegFile(const std::string& path, JpegTargetSize target = {});

// Larger pictures are refused instead of taking gigabytes for a forged header.
constexpr long long kMaxJpegPixels = 64LL * 1024 * 1024;
