#pragma once
// An image the report code sets (a logo, a signature), drawn whole and
// centred inside the bounds keeping its proportions; nothing when empty.

#include <QImage>
#include <QString>

#include "reports/layer/ReportObject.h"

class PictureObject : public ReportObject {
public:
    using ReportObject::ReportObject;
    ReportObjectKind kind() const override { return ReportObjectKind::Picture; }

    // Reads the image of a file; on failure the picture is left as it was and
    // the reason is returned ("" on success).
    QString loadFile(const QString& path);

    QImage image;
};
