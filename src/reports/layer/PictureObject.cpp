/*
 * Decodes an image file into the object, replacing its image only once reading succeeded.
 */
#include "reports/layer/PictureObject.h"

#include <QImageReader>

QString PictureObject::loadFile(const QString& path)
{
    QImageReader reader(path);
    QImage read = reader.read();
    if (read.isNull()) return reader.errorString();
    image = std::move(read);
    return {};
}
