/*
 * Carries a graphic object from its text or setters to the canvas and back. draw reads Persistidor
 * into memory at the first drawing, stores the frame in X, Y, W, H and the scales, then calls
 * drawContent inside a clip. The grid helpers read those members, so they give a right picture
 * only during a drawing. clone copies the base fields and leaves the drawing data to assignData,
 * while Diff turns the data back into text through serializeData.
 */
#include "reports/views/CustomGraphicView.h"

#include <algorithm>

#include "platform/NumberText.h"
#include "platform/Saturate.h"
#include "study/ValueArray.h"
#include "trace/Traza.h"

TfrxCustomGraphicView::TfrxCustomGraphicView(ReportBand* band) : ReportView(band) {}

std::unique_ptr<TfrxCustomGraphicView> TfrxCustomGraphicView::create() const
{
    return std::make_unique<TfrxCustomGraphicView>(nullptr);
}

std::unique_ptr<ReportView> TfrxCustomGraphicView::clone() const
{
    // create() returns an object of the same class as this one, which the static_cast in each
    // assignData relies on. EstaVacio and Persistidor go along, so the copy of an object not yet
    // read parses its own text later.
    std::unique_ptr<TfrxCustomGraphicView> copy = create();
    copy->name = name;
    copy->visible = visible;
    copy->bounds = bounds;
    copy->frame = frame;
    copy->fill = fill;
    copy->EstaVacio = EstaVacio;
    copy->Persistidor = Persistidor;
    copy->assignData(*this);
    return copy;
}

void TfrxCustomGraphicView::draw(Canvas& canvas, const ViewFrame& frame)
{
    mmLeft = bounds.left() / kUnitsPerMm;
    mmTop = bounds.top() / kUnitsPerMm;
    mmWidth = bounds.width() / kUnitsPerMm;
    mmHeight = bounds.height() / kUnitsPerMm;
    // The flag falls whatever deserializeData finds, so a malformed text is traced once and not at
    // every drawing.
    if (EstaVacio) {
        deserializeData();
        EstaVacio = false;
    }
    X = frame.rect.x();
    Y = frame.rect.y();
    W = frame.rect.width();
    H = frame.rect.height();
    scaleX = frame.scaleX;
    scaleY = frame.scaleY;
    printing = frame.printing;

    canvas.saveClip();
    canvas.intersectClip(QRect(X, Y, W, H));
    CanvasFont font;
    font.family = "Arial";
    if (printing) {
        font.pointSize = 8;
    } else {
        // On screen the font follows the zoom: scaleY 1.25 gives 12.5, cut to 12 and passed as
        // -12. A tiny scale still gets one pixel.
        const int height = saturatingCast<int>(10 * scaleY);
        font.pixelHeight = height < 1 ? -1 : -height;
    }
    canvas.setFont(font);
    drawContent(canvas);
    canvas.restoreClip();
}

void TfrxCustomGraphicView::drawContent(Canvas& canvas)
{
    canvas.setBrush({Qt::white, true});
    canvas.setPen({Qt::red, 1, PenStyle::Solid});
    canvas.rectangle({X, Y}, {X + W, Y + H});
    canvas.moveTo({X, Y});
    canvas.lineTo({X + W, Y + H});
}

void TfrxCustomGraphicView::traceMalformedData() const
{
    Traza::instancia()->imprimir(className().toStdString() + " '" + name.toStdString() +
                                 "': datos de dibujo mal formados");
}

int TfrxCustomGraphicView::truncated(double value)
{
    // The cast comes first because it turns NaN into 0; clamping the double itself would let NaN
    // through.
    return std::clamp(saturatingCast<int>(value), -kFar, kFar);
}

void TfrxCustomGraphicView::drawGridDots(Canvas& canvas, double step, int m) const
{
    canvas.setBrush({Qt::black, false});
    // The step must be above zero or the loops never end. Rounding the running sum keeps
    // fractional steps even: 7.5 gives 0, 8, 15, 23.
    for (double a = 0; a < W; a += step)
        for (double b = 0; b < H; b += step)
            canvas.fillRect(QRect(X + truncated(a + 0.5), Y + truncated(b + 0.5), m + 1, m + 1));
}

void TfrxCustomGraphicView::drawGridLines(Canvas& canvas, double step) const
{
    for (double a = 0; a < W; a += step) {
        canvas.moveTo({X + truncated(a + 0.5), Y});
        canvas.lineTo({X + truncated(a + 0.5), Y + H});
    }
    for (double b = 0; b < H; b += step) {
        canvas.moveTo({X, Y + truncated(b + 0.5)});
        canvas.lineTo({X + W, Y + truncated(b + 0.5)});
    }
}

std::vector<double> TfrxCustomGraphicView::pulsesUpTo(const TValueArray* pulses, double start, double end)
{
    std::vector<double> found;
    if (!pulses) return found;
    const int count = pulses->getCount();
    int low = 0, high = count - 1;
    // The times must ascend. low moves only onto times not after start, so nothing later than
    // start is skipped. With 1, 2, 3, 4, 5 and start 2.5 the search ends at the first entry, and 1
    // and 2 are returned too; callers skip them.
    while (low < high - 1) {
        const int mid = (low + high) / 2;
        if (pulses->getValue(mid) > start)
            high = mid - 1;
        else
            low = mid;
    }
    for (int i = low; i < count && pulses->getValue(i) <= end; ++i)
        found.push_back(pulses->getValue(i));
    return found;
}

std::string TfrxCustomGraphicView::Diff()
{
    Persistidor = serializeData();
    // The layer's own attributes of a view: its name and bounds in report units.
    const std::string base = "Name=\"" + name.toStdString() + "\" Left=\"" + numbertext::formatDouble(bounds.left()) +
                             "\" Top=\"" + numbertext::formatDouble(bounds.top()) + "\" Width=\"" +
                             numbertext::formatDouble(bounds.width()) + "\" Height=\"" +
                             numbertext::formatDouble(bounds.height()) + "\"";
    return " " + base + " Persistidor=\"" + Persistidor + "\"";
}
