#pragma once
// An object on a band: its bounds in report units (1/96 inch, relative to the
// band), its frame and its fill. The kinds below derive from it.

#include <QColor>
#include <QRectF>
#include <optional>

#include "reports/layer/ReportComponent.h"

// Report units per millimetre: the unit is 1/96 inch.
inline constexpr double kUnitsPerMm = 96.0 / 25.4;

// The seconds of ECG a strip of that width in report units holds at the paper speed (mm/s).
inline double secondsAtPaperSpeed(double widthUnits, double mmPerSecond = 25)
{
    return widthUnits / kUnitsPerMm / mmPerSecond;
}

struct ReportFrame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 1;  // report units
    QColor color = Qt::black;

    bool any() const { return left || top || right || bottom; }
    static ReportFrame all(double width = 1, QColor color = Qt::black)
    {
        return {true, true, true, true, width, color};
    }
};

enum class ReportObjectKind { Text, Picture, Shape, Line, RichText, View };

class ReportBand;

class ReportObject : public ReportComponent {
public:
    explicit ReportObject(ReportBand* band) : band_(band) {}
    virtual ReportObjectKind kind() const = 0;
    ReportBand* band() const { return band_; }

    QRectF bounds;
    ReportFrame frame;
    std::optional<QColor> fill;

private:
    ReportBand* band_;
};
