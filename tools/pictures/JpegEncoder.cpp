/*
 * Compresses an RGB picture in memory with libjpeg, one row at a time. Each row is first converted
 * to the chosen colour layout, whose component count sizes the row buffer and must agree with what
 * the compressor was told. The libjpeg calls depend on their order: error handler, create,
 * destination, image description, defaults, adjustments, then the rows.
 */
#include "JpegEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

struct ColourLayout {
    J_COLOR_SPACE space;
    int components;
};

ColourLayout layoutOf(JpegColour colour)
{
    switch (colour) {
        case JpegColour::grey:
            return {JCS_GRAYSCALE, 1};
        case JpegColour::cmyk:
            return {JCS_CMYK, 4};
        default:
            return {JCS_RGB, 3};
    }
}

// The caller provides a line of width times the layout's component count; it is overwritten for
// every row.
void toLine(const DecodedPicture& picture, int y, JpegColour colour, std::vector<JSAMPLE>& line)
{
    const unsigned char* rgb = picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
    for (int x = 0; x < picture.width; ++x) {
        const unsigned char* pixel = rgb + 3 * x;
        switch (colour) {
            case JpegColour::grey:
                line[x] = pixel[1];
                break;
            case JpegColour::cmyk:
                // Inverted inks: 255 is none, so the stored cyan, magenta and yellow are the red, green and blue.
                for (int c = 0; c < 3; ++c)
                    line[4 * x + c] = pixel[c];
                line[4 * x + 3] = 255;
                break;
            default:
                for (int c = 0; c < 3; ++c)
                    line[3 * x + c] = pixel[c];
                break;
        }
    }
}

}  // namespace

std::string encodeJpeg(const DecodedPicture& picture, JpegEncoding encoding)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Must be set before the compressor is created, as creation can already report errors. The
    // standard handler exits the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from null and 0 makes libjpeg allocate the output buffer itself and enlarge it as
    // needed.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const ColourLayout layout = layoutOf(encoding.colour);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = layout.components;
    info.in_color_space = layout.space;
    // The defaults are derived from in_color_space, so it is set before; quality and progression
    // come after, or they would be reset.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, encoding.quality, TRUE);
    if (encoding.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> line(static_cast<std::size_t>(picture.width) * layout.components);
    // jpeg_write_scanlines advances next_scanline, which drives the loop.
    while (info.next_scanline < info.image_height) {
        toLine(picture, static_cast<int>(info.next_scanline), encoding.colour, line);
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only once compression has finished.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory destination's buffer.
    std::free(buffer);
    return bytes;
}
