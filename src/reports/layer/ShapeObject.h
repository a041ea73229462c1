#pragma once
// A rectangle with its own fill and frame colour.

#include "reports/layer/ReportObject.h"

class ShapeObject : public ReportObject {
public:
    using ReportObject::ReportObject;
    ReportObjectKind kind() const override { return ReportObjectKind::Shape; }

    QColor shapeFill = Qt::white;
    QColor shapeColor = Qt::black;
    double lineWidth = 1;
};
