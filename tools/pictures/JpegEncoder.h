#pragma once
// JPEG files made with libjpeg's compressor, for the pictures the build draws
// and for the decoder's tests and benchmarks.

#include <string>

#include "platform/JpegDecoder.h"

enum class JpegColour { rgb, grey, cmyk };

struct JpegEncoding {
    int quality = 90;
    bool progressive = false;
    // grey keeps the green channel; cmyk writes Adobe's inverted inks without black.
    JpegColour colour = JpegColour::rgb;
};

// The bytes of the picture as a JPEG file.
std::string encodeJpeg(const DecodedPicture& picture, JpegEncoding encoding = {});
