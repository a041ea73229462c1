/*
 * Paints the picture in layers, later ones covering earlier ones: background, grid, three traces,
 * then the name. The layout constants tie pixels to millimetres and seconds, so grid and traces
 * share one scale. The finished image is copied row by row into a plain RGB buffer.
 */
#include "AboutPicture.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/FrameCodec.h"

namespace {

using namespace ecgsynth;

constexpr int kPixelsPerMm = 4;
constexpr double kMmPerSecond = 25;
// Smaller than the paper's 10 mm, so that neighbouring strips do not cross.
constexpr double kMmPerMv = 6;
constexpr int kRateHz = 250;
// Three strips of 45 mm: 1.8 s each at the paper's usual speed.
constexpr double kStripSeconds = kAboutPictureWidth / kPixelsPerMm / kMmPerSecond;
const Lead kStripLeads[] = {Lead::I, Lead::II, Lead::V5};
constexpr int kStripTop = 24;
constexpr int kStripHeight = 64;
// 24 + 3 * 64 + 8 = 224, which leaves 76 of the 300 rows for the two lines of text.
constexpr int kNameTop = kStripTop + 3 * kStripHeight + 8;

void drawGrid(QPainter& painter)
{
    const QColor fine(247, 205, 205);
    const QColor coarse(232, 150, 150);
    // One loop draws both directions and runs to the longer side; lines past the shorter one fall
    // outside the image and are clipped.
    for (int mm = 0; mm * kPixelsPerMm < kAboutPictureWidth || mm * kPixelsPerMm < kAboutPictureHeight; ++mm) {
        painter.setPen(mm % 5 == 0 ? coarse : fine);
        const int at = mm * kPixelsPerMm;
        painter.drawLine(at, 0, at, kAboutPictureHeight);
        painter.drawLine(0, at, kAboutPictureWidth, at);
    }
}

void drawStrips(QPainter& painter)
{
    SynthOptions options;
    options.sampleRateHz = kRateHz;
    // The strips read 3 * 1.8 = 5.4 s; the extra second keeps the last index inside the signal.
    options.course = RateCourse::constant(75, 3 * kStripSeconds + 1);
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    const auto stripSamples = static_cast<std::int64_t>(kStripSeconds * kRateHz);
    painter.setPen(QPen(QColor(20, 30, 60), 1.4));
    for (int strip = 0; strip < 3; ++strip) {
        // At 65 % of the strip's height, since the main deflections go upwards: the first baseline
        // is 24 + 41.6 = 65.6.
        const double baseline = kStripTop + strip * kStripHeight + kStripHeight * 0.65;
        QPolygonF trace;
        for (std::int64_t k = 0; k < stripSamples; ++k) {
            // Time runs on from strip to strip while the lead changes: with 450 samples a strip,
            // the second one starts at sample 450 of lead II.
            const double mv = ecg.lead(strip * stripSamples + k, kStripLeads[strip]) * kCountUv / 1000;
            // At 250 Hz a sample advances 0.4 pixels and 1 mV is 24 pixels high, subtracted
            // because y grows downwards.
            trace << QPointF(static_cast<double>(k) / kRateHz * kMmPerSecond * kPixelsPerMm,
                             baseline - mv * kMmPerMv * kPixelsPerMm);
        }
        painter.drawPolyline(trace);
    }
}

void drawName(QPainter& painter)
{
    QFont font("Liberation Sans");
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(150, 20, 30));
    const QRect area(0, kNameTop, kAboutPictureWidth, kAboutPictureHeight - kNameTop);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, "Ostreline\nZozodazavu");
}

}  // namespace

DecodedPicture drawAboutPicture()
{
    QImage image(kAboutPictureWidth, kAboutPictureHeight, QImage::Format_RGB888);
    image.fill(QColor(255, 250, 248));
    {
        // The painter's scope ends before the pixels are read, so that painting on the image is
        // finished by then.
        QPainter painter(&image);
        drawGrid(painter);
        // Switched on only after the grid, whose one-pixel lines are thus drawn without smoothing.
        painter.setRenderHint(QPainter::Antialiasing);
        drawStrips(painter);
        drawName(painter);
    }
    DecodedPicture picture{kAboutPictureWidth, kAboutPictureHeight, {}};
    picture.rgb.reserve(static_cast<std::size_t>(kAboutPictureWidth) * kAboutPictureHeight * 3);
    for (int y = 0; y < kAboutPictureHeight; ++y) {
        // Copied by row because QImage aligns each row to 4 bytes, which may leave padding that
        // the packed buffer must not contain.
        const uchar* line = image.constScanLine(y);
        picture.rgb.insert(picture.rgb.end(), line, line + kAboutPictureWidth * 3);
    }
    return picture;
}
