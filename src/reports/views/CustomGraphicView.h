#pragma once
// The base of the system's graphic report objects. An object keeps its
// drawing data in memory; Diff writes them as the drawing-data text into
// Persistidor, and an object that holds such a text (EstaVacio true) parses
// it once, at its first drawing. The layer's snapshots copy objects with
// clone (the base fields and assignData), not through the text.

#include <memory>
#include <string>
#include <vector>

#include "reports/layer/Canvas.h"
#include "reports/layer/ReportView.h"

class TValueArray;

class TfrxCustomGraphicView : public ReportView {
public:
    explicit TfrxCustomGraphicView(ReportBand* band);

    QString className() const override { return "TfrxCustomGraphicView"; }
    std::unique_ptr<ReportView> clone() const final;
    void draw(Canvas& canvas, const ViewFrame& frame) final;

    // Stores serializeData() in Persistidor and returns the attribute text, ending with
    // ` Persistidor="<text>"` (Windows-1252 bytes, the text unescaped).
    std::string Diff();

    bool EstaVacio = true;    // the drawing data are still to be read from Persistidor
    std::string Persistidor;  // the drawing-data text, Windows-1252 bytes
    // The bounds in millimetres, computed at every drawing.
    double mmLeft = 0, mmTop = 0, mmWidth = 0, mmHeight = 0;

protected:
    // The four operations every class overrides, in this order.
    virtual void drawContent(Canvas& canvas);
    virtual std::string serializeData() const { return {}; }
    virtual void deserializeData() {}
    // Copies the drawing data of an object of the same class.
    virtual void assignData(const TfrxCustomGraphicView& source) { (void)source; }
    // A new object of the same class, outside any band.
    virtual std::unique_ptr<TfrxCustomGraphicView> create() const;
    // Traces that the drawing-data text could not be read; the object then draws as new.
    void traceMalformedData() const;

    // trunc of the drawing arithmetic: toward zero, NaN 0, saturated at ±2^24 pixels: far outside any
    // frame, and sums of a few such values never overflow.
    static int truncated(double value);
    static constexpr int kFar = 1 << 24;
    // The dots of the ECG paper's grid every `step` pixels, each (m + 1) pixels square, with a black brush.
    void drawGridDots(Canvas& canvas, double step, int m) const;
    // Vertical and horizontal lines every `step` pixels with the canvas's pen.
    void drawGridLines(Canvas& canvas, double step) const;

    // The pulse times from a binary search for `start` up to the last one not after `end`; the
    // first few may lie before `start`. Empty without pulses.
    static std::vector<double> pulsesUpTo(const TValueArray* pulses, double start, double end);

    // The frame of the drawing in progress, in device pixels.
    int X = 0, Y = 0, W = 0, H = 0;
    double scaleX = 1, scaleY = 1;
    bool printing = true;
};
