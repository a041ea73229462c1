/*
 * Turns a picture file into a QImage: the whole file is read into memory, its first two bytes pick
 * the decoder, and the rows of a decoded JPEG are copied into an image of their own. Failures
 * along the way travel as exceptions and end in loadPicture, which traces them and returns a null
 * image.
 */
#include "platform/qt/PictureLoader.h"

#include <QFileInfo>
#include <QImageReader>

#include "platform/Exception.h"
#include "platform/FileContents.h"
#include "platform/JpegDecoder.h"
#include "trace/Traza.h"

namespace {

// FF D8 opens a JPEG stream. The casts matter where char is signed: the byte 0xFF would compare as
// -1 and never match.
bool isJpeg(const std::string& bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

QImage decoded(const std::string& bytes, QSize target)
{
    if (isJpeg(bytes)) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        return toQImage(decodeJpeg(data, bytes.size(), {target.width(), target.height()}));
    }
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    if (image.isNull()) throw Exception("no es una imagen JPEG, PNG ni BMP");
    return image;
}

}  // namespace

QImage loadPicture(const std::string& path, QSize target)
{
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile()) return {};
    try {
        const std::optional<std::string> bytes = readFileContents(path);
        if (!bytes) throw Exception("no se puede leer");
        return decoded(*bytes, target);
    } catch (const Exception& e) {
        Traza::instancia()->imprimir(0, "Imagen no mostrada: %s: %s", path.c_str(), e.message().c_str());
    } catch (const std::bad_alloc&) {
        Traza::instancia()->imprimir(0, "Imagen no mostrada: %s: sin memoria", path.c_str());
    }
    return {};
}

QImage toQImage(const DecodedPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0) return {};
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    // Copied row by row because QImage pads each line to a multiple of four bytes: a width of 5
    // has 15 bytes of pixels in a 16-byte line.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3, picture.width * 3,
                    image.scanLine(y));
    return image;
}
