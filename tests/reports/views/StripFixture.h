#pragma once
// Strips drawn on the recording canvas into the frame (10, 20, 710 x 400) of
// an object 710 units wide, as the report draws them on paper.

#include <memory>

#include "reports/support/RecordingCanvas.h"
#include "reports/support/StripSignal.h"

inline const ViewFrame kStripFrame{QRect(10, 20, 710, 400), 1, 1, true};

// Draws the view and gives the canvas with its calls.
template <typename View>
std::unique_ptr<RecordingCanvas> drawStrip(View& view, const ViewFrame& frame = kStripFrame)
{
    auto canvas = std::make_unique<RecordingCanvas>();
    view.bounds = QRectF(0, 0, frame.rect.width(), frame.rect.height());
    view.draw(*canvas, frame);
    return canvas;
}

// The segments of one pen colour.
inline std::vector<CanvasSegment> segmentsIn(const RecordingCanvas& canvas, QColor color)
{
    std::vector<CanvasSegment> found;
    for (const CanvasSegment& segment : canvas.segments())
        if (segment.pen.color == color) found.push_back(segment);
    return found;
}

// A flat recording of `leads` leads and `seconds` seconds.
inline std::unique_ptr<StripSignal> flatRecording(int leads, double seconds, int bits = 12)
{
    return std::make_unique<StripSignal>(
        leads, seconds, [](int, int) { return 0; }, bits);
}

// A recording whose raw lead 0 leaves the valid range in [from, to) (sample indices).
inline std::unique_ptr<StripSignal> clippedRecording(int bits, int from, int to)
{
    return std::make_unique<StripSignal>(
        1, 6, [](int, int) { return 0; }, bits, [=](int, int j) { return j >= from && j < to ? 3000 : 0; });
}
