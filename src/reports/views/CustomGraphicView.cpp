#include "reports/views/CustomGraphicView.h"

#include "platform/NumberText.h"
#include "platform/Saturate.h"

TfrxCustomGraphicView::TfrxCustomGraphicView(ReportBand* band) : ReportView(band) {}

std::unique_ptr<TfrxCustomGraphicView> TfrxCustomGraphicView::create() const
{
    return std::make_unique<TfrxCustomGraphicView>(nullptr);
}

std::unique_ptr<ReportView> TfrxCustomGraphicView::clone() const
{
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
