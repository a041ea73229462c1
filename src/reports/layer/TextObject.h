#pragma once
// A text with bracketed variables, laid out at every preparation.

#include <QString>

#include "reports/layer/ReportObject.h"

struct ReportFont {
    QString family = "Arial";
    double height = 13.333;  // report units (10 points)
    bool bold = false;
    bool italic = false;
};

enum class TextAlignment { Left, Center, Right };

class TextObject : public ReportObject {
public:
    using ReportObject::ReportObject;
    ReportObjectKind kind() const override { return ReportObjectKind::Text; }

    QString text;  // the source text, translated at every preparation
    ReportFont font;
    QColor color = Qt::black;
    TextAlignment alignment = TextAlignment::Left;
    bool verticalCenter = false;
    bool wordWrap = true;
    bool growHeight = false;
    bool growWidth = false;  // a right-aligned text grows to the left
    int rotation = 0;        // 0 or 90 degrees (counter-clockwise)
    bool doesNotShift = false;
    // Texts of one band with the same non-empty group keep their lines level.
    QString lineGroup;
};
