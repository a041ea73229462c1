#pragma once
// A horizontal or vertical rule along the top or the left edge of its bounds.

#include "reports/layer/ReportObject.h"

class LineObject : public ReportObject {
public:
    using ReportObject::ReportObject;
    ReportObjectKind kind() const override { return ReportObjectKind::Line; }

    bool vertical = false;
    double lineWidth = 1;
    QColor color = Qt::black;
};
