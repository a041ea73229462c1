#pragma once
// A formatted document the report code sets (the conclusion), laid out at the
// object's width; it grows to its text.

#include <QTextDocument>
#include <memory>

#include "reports/layer/ReportObject.h"

class RichTextObject : public ReportObject {
public:
    using ReportObject::ReportObject;
    ReportObjectKind kind() const override { return ReportObjectKind::RichText; }

    std::shared_ptr<QTextDocument> document;
};
