#pragma once
// One cell of the averaged-beat pages: the lead's current averaged beat in
// black over the beat stored at the end of the first stage in green, the
// manual ST calipers as grey vertical lines, the lead's name and its last ST
// level. The cell's width reads as 0.8 s at 25 mm/s and 10 mm/mV; a value in
// converter counts lies at
//   y = top + baselineOffset + 5 - (trunc(v × P / d × range) >> bits),
//   P = (w - 10) / 0.8 × 0.2 × 2 pixels per millivolt,
// and sample j of the segment at x = left + 5 + j × (w - 10) / L. A wide,
// low cell would put the R wave above its top at 10 mm/mV: the gain divisor d
// is 1 while both beats fit between 5 pixels from the top and 5 from the
// bottom, else the smallest power of two (up to 64) that makes them fit, and
// the cell then says the gain it is drawn at.
//
// The geometry is a plain function of its inputs, so that the window's
// manager, study and widgets stay out of its tests.

#include <QPolygon>
#include <QRect>
#include <QString>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;

struct AverageCell {
    QRect rect;
    std::vector<double> segment;    // the current averaged beat, counts
    std::vector<double> reference;  // the first stage's beat, counts; empty: none drawn
    int segmentLength = 0;          // L, samples
    int fiducialIndex = 0;          // the R wave's index in the segment
    // ISO, J and ST offsets from the R wave, in samples; none when ST is measured automatically.
    std::optional<std::array<int, 3>> calipers;
    double range = 0;        // the study signal's maximum - minimum
    int bits = 0;            // the resolution of the averaged beats
    int baselineOffset = 0;  // pixels
    QString leadName;
    std::optional<double> stLevel;  // the lead's last ST level, mm; none: no text

    struct Geometry {
        QPolygon beat;
        QPolygon reference;
        std::vector<int> caliperX;  // ISO, J, ST
        int caliperTop = 0;
        int caliperBottom = 0;
        int gainDivisor = 1;  // 10 mm/mV divided by this
    };
    Geometry geometry() const;

    // Draws the whole cell clipped to its rectangle; texts in the painter's font. A beat drawn below 10 mm/mV says
    // so at the cell's bottom right corner: "Latido a 2.5 mm/mV para verlo entero", or "2.5 mm/mV" where the
    // sentence is wider than the cell.
    void draw(QPainter& painter, std::string_view decimalSeparator) const;

    // "ST: %+0.1f" from ±0.1 on, "ST: ---" between.
    static QString stText(double level, std::string_view decimalSeparator);
};
