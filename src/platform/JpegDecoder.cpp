#include "platform/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "platform/Exception.h"
#include "platform/FileContents.h"

namespace {

// libjpeg's error manager with a place to jump back to: libjpeg must never
// continue after an error, and a C++ exception must not unwind through its C
// frames, so the error handler jumps out to decodeJpeg, which throws.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr info)
{
    auto* jump = reinterpret_cast<ErrorJump*>(info->err);
    info->err->format_message(info, jump->message);
    std::longjmp(jump->back, 1);
}

// A picture whose data ends early is an error, not a grey lower half; the other warnings of
// damaged but readable data are let through, as picture viewers do.
void emitMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) errorExit(info);
    if (level < 0) ++info->err->num_warnings;
}

void outputNothing(j_common_ptr) {}

int scaleDenominator(const jpeg_decompress_struct& info, JpegTargetSize target)
{
    int denominator = 1;
    for (int next : {2, 4, 8}) {
        const long long width = (static_cast<long long>(info.image_width) + next - 1) / next;
        const long long height = (static_cast<long long>(info.image_height) + next - 1) / next;
        if (target.width <= 0 || target.height <= 0 || width < target.width || height < target.height) break;
        denominator = next;
    }
    return denominator;
}

// One scan line in the output colour space to RGB.
void toRgb(const jpeg_decompress_struct& info, const JSAMPLE* line, unsigned char* out)
{
    const int width = static_cast<int>(info.output_width);
    switch (info.out_color_space) {
        case JCS_GRAYSCALE:
            for (int x = 0; x < width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = line[x];
            break;
        case JCS_CMYK:
            // Adobe's CMYK pictures, the only ones in use, store the inks inverted: 255 is no ink.
            for (int x = 0; x < width; ++x) {
                const int k = line[4 * x + 3];
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = static_cast<unsigned char>(line[4 * x + c] * k / 255);
            }
            break;
        default:
            for (int x = 0; x < 3 * width; ++x)
                out[x] = line[x];
            break;
    }
}

// Everything between libjpeg's set-up and its clean-up; kept apart so that the jump back from an
// error skips no destructor.
void decodeInto(jpeg_decompress_struct& info, const unsigned char* data, std::size_t size, JpegTargetSize target,
                DecodedPicture& picture, std::vector<JSAMPLE>& line)
{
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    else
        info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(scaleDenominator(info, target));
    jpeg_calc_output_dimensions(&info);
    const long long pixels = static_cast<long long>(info.output_width) * info.output_height;
    if (pixels <= 0 || pixels > kMaxJpegPixels) {
        picture.width = -1;
        return;
    }
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.rgb.resize(static_cast<std::size_t>(pixels) * 3);
    line.resize(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        const auto y = static_cast<std::size_t>(info.output_scanline);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
        toRgb(info, line.data(), picture.rgb.data() + y * static_cast<std::size_t>(picture.width) * 3);
    }
    jpeg_finish_decompress(&info);
}

}  // namespace

DecodedPicture decodeJpeg(const unsigned char* data, std::size_t size, JpegTargetSize target)
{
    if (size == 0) throw Exception("Empty input file");
    DecodedPicture picture;
    std::vector<JSAMPLE> line;
    jpeg_decompress_struct info{};
    ErrorJump jump{};
    info.err = jpeg_std_error(&jump.manager);
    jump.manager.error_exit = errorExit;
    jump.manager.emit_message = emitMessage;
    jump.manager.output_message = outputNothing;
    if (setjmp(jump.back) != 0) {
        jpeg_destroy_decompress(&info);
        throw Exception(jump.message);
    }
    jpeg_create_decompress(&info);
    decodeInto(info, data, size, target, picture, line);
    jpeg_destroy_decompress(&info);
    if (picture.width < 0) throw Exception("La imagen es demasiado grande");
    return picture;
}

DecodedPicture decodeJpegFile(const std::string& path, JpegTargetSize target)
{
    const std::optional<std::string> bytes = readFileContents(path);
    if (!bytes) throw Exception("No se puede leer el archivo " + path);
    return decodeJpeg(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), target);
}
