#pragma once
// The base of the system's graphic report objects: created by class name,
// copied into the prepared report whole, and drawn into a frame of device
// pixels through the canvas.

#include <QRect>
#include <QString>
#include <memory>

#include "reports/layer/ReportObject.h"

class Canvas;

// Where and how a view is drawn: its frame in device pixels, the device pixels
// per report unit, and whether it goes to paper (preview, print and PDF all do).
struct ViewFrame {
    QRect rect;
    double scaleX = 1;
    double scaleY = 1;
    bool printing = true;
};

class ReportView : public ReportObject {
public:
    using ReportObject::ReportObject;
    ReportObjectKind kind() const override { return ReportObjectKind::View; }

    virtual QString className() const = 0;
    // A deep copy owning its data, outside any band.
    virtual std::unique_ptr<ReportView> clone() const = 0;
    virtual void draw(Canvas& canvas, const ViewFrame& frame) = 0;

    // A view whose data take long to read (a strip of many filtered leads) may leave them to be read in
    // parts after the handler has given it its data, so that a preparation can stop between the parts.
    virtual bool hasPartToRead() const { return false; }
    virtual void readPart() {}
};
