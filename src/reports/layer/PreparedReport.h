#pragma once
// A prepared report: output pages holding placed items in report units,
// relative to the top-left corner inside the page's margins. The items own
// their data (texts laid out, images, document and view copies), so the
// report code and whatever it read may go away before the pages are drawn.

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "reports/layer/ReportPage.h"
#include "reports/layer/ReportView.h"
#include "reports/layer/TextObject.h"

// One line of a laid-out text: its characters and its cell, relative to the item.
struct PlacedLine {
    QString text;
    QPointF topLeft;
    double height = 0;
};

struct PreparedText {
    ReportFont font;
    QColor color;
    int rotation = 0;  // 90: the lines run upwards, laid out in a box of the item's height by its width
    std::vector<PlacedLine> lines;
};

struct PreparedPicture {
    QImage image;
};

struct PreparedShape {
    QColor fill;
    QColor color;
    double lineWidth = 1;
};

struct PreparedRule {
    bool vertical = false;
    double lineWidth = 1;
    QColor color;
};

// The part of a document from offset (its own units) down, as high as the item.
struct PreparedRichText {
    std::shared_ptr<const QTextDocument> document;
    double offset = 0;
};

struct PreparedView {
    std::shared_ptr<ReportView> view;
};

struct PreparedItem {
    QString name;  // the object's
    QRectF rect;
    ReportFrame frame;
    std::optional<QColor> fill;
    std::variant<PreparedText, PreparedPicture, PreparedShape, PreparedRule, PreparedRichText, PreparedView> content;
};

struct PreparedPage {
    QSizeF paperSizeMm;  // as the paper lies
    PageOrientation orientation = PageOrientation::Portrait;
    QMarginsF marginsMm;
    std::vector<PreparedItem> items;

    // The paper, its orientation and no margins (the items carry them), for a printer or a PDF.
    QPageLayout pageLayout() const;
    // The items of an object, in the order they were placed.
    std::vector<const PreparedItem*> itemsNamed(const QString& name) const;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
    // What a page printed shrunk onto smaller paper says under it, in the report's language; each "%s" is the
    // percentage.
    QString scaleNote;
};
