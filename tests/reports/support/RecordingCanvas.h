/*
 * Keeps the current pen, brush and font and copies all three into each recorded call, so a record
 * shows how something was drawn without replaying what came before. The setters leave no record of
 * their own. Clip calls are noted in order but not applied, so drawing outside a clip is recorded
 * too. Tests read the list directly or through the queries, which filter it or join moves and
 * lines into segments.
 */
#pragma once
// A canvas that records every call with its arguments and has fixed text
// metrics (every glyph 6 x 10 pixels), so a test computes where the report
// objects draw from their formulas by hand.

#include <QString>
#include <vector>

#include "reports/layer/Canvas.h"

// Fields a call does not use keep their defaults: text is set for Text, color for Pixel and points
// for Polygon, while saving or restoring the clip leaves both points at (0, 0).
struct CanvasCall {
    enum Kind {
        MoveTo,
        LineTo,
        Pixel,
        Rectangle,
        FillRect,
        Polygon,
        Ellipse,
        Text,
        SaveClip,
        IntersectClip,
        RestoreClip
    };
    Kind kind;
    QPoint a, b;  // the point, or the corners
    QString text;
    CanvasPen pen;
    CanvasBrush brush;
    CanvasFont font;
    QColor color;
    std::vector<QPoint> points;
};

// A line drawn: from the pen's position to a line-to point.
struct CanvasSegment {
    QPoint from, to;
    CanvasPen pen;
};

class RecordingCanvas final : public Canvas {
public:
    static constexpr int kGlyphWidth = 6;
    static constexpr int kGlyphHeight = 10;

    void setPen(const CanvasPen& pen) override { pen_ = pen; }
    CanvasPen pen() const override { return pen_; }
    void setBrush(const CanvasBrush& brush) override { brush_ = brush; }
    void setFont(const CanvasFont& font) override { font_ = font; }
    CanvasFont font() const override { return font_; }

    void moveTo(QPoint point) override { add(CanvasCall::MoveTo, point); }
    void lineTo(QPoint point) override { add(CanvasCall::LineTo, point); }
    void setPixel(QPoint point, QColor color) override
    {
        add(CanvasCall::Pixel, point);
        // add() fills only the fields common to all calls; the extra one is then set on the record
        // just appended.
        calls.back().color = color;
    }
    void rectangle(QPoint topLeft, QPoint bottomRight) override { add(CanvasCall::Rectangle, topLeft, bottomRight); }
    // QRect's bottomRight() is the last pixel inside, so one is added to get the corner just
    // outside: a 5 x 5 rect at (10, 20) is recorded as (10, 20) to (15, 25).
    void fillRect(QRect rect) override { add(CanvasCall::FillRect, rect.topLeft(), rect.bottomRight() + QPoint(1, 1)); }
    void polygon(const std::vector<QPoint>& points) override
    {
        add(CanvasCall::Polygon, points.empty() ? QPoint() : points[0]);
        calls.back().points = points;
    }
    void ellipse(QPoint topLeft, QPoint bottomRight) override { add(CanvasCall::Ellipse, topLeft, bottomRight); }
    void textOut(QPoint topLeft, const QString& text) override
    {
        add(CanvasCall::Text, topLeft);
        calls.back().text = text;
    }
    QSize textExtent(const QString& text) const override
    {
        // "Sheet" measures 30 x 10; an empty text has no width but is still 10 high.
        return {kGlyphWidth * static_cast<int>(text.size()), kGlyphHeight};
    }
    void saveClip() override { add(CanvasCall::SaveClip); }
    void intersectClip(QRect rect) override
    {
        add(CanvasCall::IntersectClip, rect.topLeft(), rect.bottomRight() + QPoint(1, 1));
    }
    void restoreClip() override { add(CanvasCall::RestoreClip); }

    std::vector<CanvasCall> callsOf(CanvasCall::Kind kind) const
    {
        std::vector<CanvasCall> found;
        for (const CanvasCall& call : calls)
            if (call.kind == kind) found.push_back(call);
        return found;
    }
    // The texts written, in order.
    std::vector<CanvasCall> texts() const { return callsOf(CanvasCall::Text); }
    // Gives the first exact match, or null. The pointer leads into calls, so a call recorded later
    // may invalidate it.
    const CanvasCall* findText(const QString& text) const
    {
        for (const CanvasCall& call : calls)
            if (call.kind == CanvasCall::Text && call.text == text) return &call;
        return nullptr;
    }
    // Every line-to as a segment from the point before it.
    std::vector<CanvasSegment> segments() const
    {
        std::vector<CanvasSegment> found;
        // A line drawn before any move starts at (0, 0). A move to A with lines to B and C gives
        // A-B and B-C, each with the pen in use at its line-to.
        QPoint at;
        for (const CanvasCall& call : calls) {
            if (call.kind == CanvasCall::MoveTo) at = call.a;
            if (call.kind == CanvasCall::LineTo) {
                found.push_back({at, call.a, call.pen});
                at = call.a;
            }
        }
        return found;
    }

    std::vector<CanvasCall> calls;

private:
    void add(CanvasCall::Kind kind, QPoint a = {}, QPoint b = {})
    {
        // The values go in by position, so their order has to follow the fields of CanvasCall.
        calls.push_back({kind, a, b, {}, pen_, brush_, font_, {}, {}});
    }

    CanvasPen pen_;
    CanvasBrush brush_;
    CanvasFont font_;
};
