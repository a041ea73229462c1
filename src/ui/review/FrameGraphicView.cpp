/*
 * Draws a study's trends over the length of its recording on three pages: general values, ST level
 * and ST slope, the last two with one graphic for each lead. A graphic reads its points through a
 * small adapter that turns trend times into days. The frame owns the adapters while the page
 * widgets own the graphics, so the two must be separated before the frame's members go. Heart rate
 * and blood pressure get new adapters at each updateView; the others keep those made in the
 * constructor. The pages have no layouts: their graphics are placed when the scroll areas are
 * resized.
 */
#include "ui/review/FrameGraphicView.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/results/Trend.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"

namespace {

constexpr const char* kUnit = "TFrameGraphicView";
constexpr int graphicHeight = 200;
// Pixels kept free at the right of each page for the vertical scroll bar, which is always on.
constexpr int scrollBarRoom = 20;
// Zero-based index of the thirteenth lead, whose graphics are made only if the "show/CM5" flag is
// set.
constexpr int cm5Lead = 12;
// Five minutes in days.
constexpr double timeStepDays = 5.0 / 1440;

// Returns the widget with its own type, so that it can be created, named and assigned in one
// expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

QScrollArea* makeScrollArea(QWidget* parent, const char* name)
{
    auto* area = named(new QScrollArea(parent), name);
    // No horizontal bar is needed, as the resize handlers keep the page within the area's width
    // less the bar's room.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The area takes ownership of the page widget but does not resize it, so the resize handlers
    // must set its size.
    area->setWidget(new QWidget);
    return area;
}

}  // namespace

int TFrameGraphicView::TTrendGraphicValues::count()
{
    return trend_.getCount();
}

TDateTime TFrameGraphicView::TTrendGraphicValues::time(int i)
{
    // Trends keep seconds and the graphics' time axis runs in days: a point at 300 s lies 300 /
    // 86400 = 0.00347 days after the base, one time step of five minutes.
    return base_ + displayformat::secondsToDays(trend_.getTime(i));
}

double TFrameGraphicView::TTrendGraphicValues::value(int i)
{
    return trend_.getValue(i);
}

int TFrameGraphicView::TMinMaxTrendGraphicValues::count()
{
    // Stops at the shorter trend, so that an index is valid in both: 8 and 7 points give 7 pairs.
    return std::min(lower_.getCount(), upper_.getCount());
}

TDateTime TFrameGraphicView::TMinMaxTrendGraphicValues::time(int i)
{
    // Points are paired by index and only lower_ gives the time, so the same index must mean the
    // same moment in both trends.
    return base_ + displayformat::secondsToDays(lower_.getTime(i));
}

double TFrameGraphicView::TMinMaxTrendGraphicValues::min(int i)
{
    return lower_.getValue(i);
}

double TFrameGraphicView::TMinMaxTrendGraphicValues::max(int i)
{
    return upper_.getValue(i);
}

TFrameGraphicView::TFrameGraphicView(QWidget* owner, TErgoStudy* study) : TFrameStudyView(owner, study)
{
    setObjectName("TFrameGraphicView");
    auto* toolBar = named(new QToolBar(this), "ToolBar1");
    auto* panel1 = named(new QWidget(this), "Panel1");
    panel1->setFixedWidth(153);
    auto* pages = new QButtonGroup(this);
    auto pageButton = [&](const char* caption, const char* name) {
        auto* button = named(new QToolButton(panel1), name);
        button->setText(caption);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A button group is exclusive by default, so choosing one page releases the button of the
        // other.
        pages->addButton(button);
        return button;
    };
    btGeneral = pageButton("FC / PA / METS / DP", "btGeneral");
    btSTLevel = pageButton("Nivel ST", "btSTLevel");
    btSTSlope = pageButton("Pendiente ST", "btSTSlope");
    btGeneral->setChecked(true);
    auto* buttons = new QVBoxLayout(panel1);
    for (QToolButton* button : {btGeneral, btSTLevel, btSTSlope})
        buttons->addWidget(button);
    buttons->addStretch();

    scrollBoxGeneralTrends = makeScrollArea(this, "scrollBoxGeneralTrends");
    scrollBoxSTLevelTrends = makeScrollArea(this, "scrollBoxSTLevelTrends");
    scrollBoxSTSlopeTrends = makeScrollArea(this, "scrollBoxSTSlopeTrends");
    auto* body = new QHBoxLayout;
    body->addWidget(panel1);
    for (QScrollArea* area : {scrollBoxGeneralTrends, scrollBoxSTLevelTrends, scrollBoxSTSlopeTrends}) {
        body->addWidget(area, 1);
        // The filter catches the area's resize events, which are what places the graphics on its
        // page.
        area->installEventFilter(this);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addLayout(body, 1);

    TErgoResultSet& results = *study->getResultSet();
    const TSignal* signal = study->getSignal();
    // Needed before the first setUpGraphic, which uses it as the end of the time axis; without a
    // signal the axis has no length.
    durationDays_ = signal ? displayformat::secondsToDays(signal->getDuration()) : 0;

    QWidget* general = scrollBoxGeneralTrends->widget();
    // This graphic and the blood pressure one start without values; updateView at the end of the
    // constructor supplies them.
    bpmGraphic = new TTrendGraphic(general);
    // The numbers after the title are the colour, the lowest and highest value and the value step:
    // heart rate runs from 0 to 200 in steps of 10.
    setUpGraphic(bpmGraphic, translated("Tendencia frecuencia cardíaca (ppm)"), 0x800000, 0, 200, 10);
    bpGraphic = new TMinMaxTrendGraphic(general);
    setUpGraphic(bpGraphic, translated("Tendencia presión arterial (mmHg)"), 0x800080, 0, 300, 50);
    metsGraphic = addTrend(general, results.metsTrend());
    setUpGraphic(metsGraphic, translated("Tendencia METS"), 0x008000, 0, 20, 5);
    metsGraphic->setStyle(TTrendGraphic::gsBar);
    dpGraphic = addTrend(general, results.dpTrend());
    setUpGraphic(dpGraphic, translated("Tendencia Doble Producto"), 0x008080, 0, 30000, 500);
    dpGraphic->setNumberFormat("0");

    const bool showCm5 = ergoDatabase && ergoDatabase->readConfigFlag("show/CM5");
    // Limited to the leads the result set has trends for; further channels of the signal get no
    // graphics.
    const int leads = signal ? std::min(signal->getChannelCount(), TErgoResultSet::leadCount) : 0;
    // Filled with null so that the index stays the lead number even where a lead is left out;
    // users of these vectors must check for null.
    stLevelGraphics.assign(static_cast<std::size_t>(leads), nullptr);
    stSlopeGraphics.assign(static_cast<std::size_t>(leads), nullptr);
    for (int lead = 0; lead < leads; ++lead) {
        if (lead == cm5Lead && !showCm5) continue;
        const std::string name = signal->getChannel(lead) ? signal->getChannel(lead)->getName() : "";
        TTrendGraphic* level = addTrend(scrollBoxSTLevelTrends->widget(), results.stLevelTrend(lead));
        setUpGraphic(level, translated("Tendencia desnivel ST (mm) - ") + name, 0x000080, -5, 5, 1);
        TTrendGraphic* slope = addTrend(scrollBoxSTSlopeTrends->widget(), results.stSlopeTrend(lead));
        setUpGraphic(slope, translated("Tendencia pendiente ST (mm/seg) - ") + name, 0x808000, -100, 100, 10);
        stLevelGraphics[static_cast<std::size_t>(lead)] = level;
        stSlopeGraphics[static_cast<std::size_t>(lead)] = slope;
    }
    showPage(scrollBoxGeneralTrends);

    connect(btGeneral, &QToolButton::clicked, this,
            [this] { runCommand(kUnit, "btGeneralClick", [this] { showPage(scrollBoxGeneralTrends); }); });
    connect(btSTLevel, &QToolButton::clicked, this,
            [this] { runCommand(kUnit, "btSTLevelClick", [this] { showPage(scrollBoxSTLevelTrends); }); });
    connect(btSTSlope, &QToolButton::clicked, this,
            [this] { runCommand(kUnit, "btSTSlopeClick", [this] { showPage(scrollBoxSTSlopeTrends); }); });
    translateWidgets(this);
    // Comes last because it needs the heart rate and pressure graphics and the complete graphics_
    // list.
    updateView();
}

// The graphics are child widgets, deleted by the base class only after this class's members, the
// adapters among them, are destroyed. Without detaching, they would hold dangling pointers in
// between.
TFrameGraphicView::~TFrameGraphicView()
{
    // The graphics never own their sources: detach them before the sources go.
    for (TrendPanel* graphic : graphics_) {
        if (auto* trend = qobject_cast<TTrendGraphic*>(graphic)) trend->setValues(nullptr);
        if (auto* pair = qobject_cast<TMinMaxTrendGraphic*>(graphic)) pair->setValues(nullptr);
    }
}

TTrendGraphic* TFrameGraphicView::addTrend(QWidget* page, const TTrend& trend)
{
    auto* graphic = new TTrendGraphic(page);
    // Held by pointer, so the adapter stays at its address when the vector grows and the graphic's
    // raw pointer remains valid.
    trendValues_.push_back(std::make_unique<TTrendGraphicValues>(trend));
    graphic->setValues(trendValues_.back().get());
    return graphic;
}

void TFrameGraphicView::setUpGraphic(TrendPanel* graphic, const std::string& title, TColor colour, double min,
                                     double max, double valueStep)
{
    graphic->setTimeLimits(0, durationDays_);
    graphic->setScaleInterval(timeStepDays, valueStep);
    graphic->setValueLimits(min, max);
    graphic->setTitle(title);
    graphic->setColor(colour);
    // Only the height is fixed here; the width and the place come with the area's resize.
    graphic->resize(graphic->width(), graphicHeight);
    // The signal passes the graphic that sent it, so one handler serves them all.
    connect(graphic, &TrendPanel::selectTime, this, [this](TrendPanel* sender) {
        runCommand(kUnit, "graphicSelectTime", [this, sender] { graphicSelectTime(sender); });
    });
    connect(graphic, &TrendPanel::dblClick, this, [this](TrendPanel* sender) {
        runCommand(kUnit, "graphicDblClick", [this, sender] { graphicDblClick(sender); });
    });
    // Registration is what gets a graphic redrawn by updateView and detached in the destructor, so
    // every graphic has to pass through here.
    graphics_.push_back(graphic);
}

void TFrameGraphicView::updateView()
{
    TErgoResultSet& results = *study->getResultSet();
    auto bpm = std::make_unique<TTrendGraphicValues>(results.bpmTrend());
    // The graphic is switched to the new adapter before the assignment below destroys the old one,
    // so it never points to a deleted source. Blood pressure follows the same order.
    bpmGraphic->setValues(bpm.get());
    bpmValues_ = std::move(bpm);
    auto bp = std::make_unique<TMinMaxTrendGraphicValues>(results.sysBpTrend(), results.diaBpTrend());
    bpGraphic->setValues(bp.get());
    bpValues_ = std::move(bp);
    for (TrendPanel* graphic : graphics_)
        graphic->updateGraphic();
}

void TFrameGraphicView::showPage(QScrollArea* page)
{
    // Hidden areas take no room in the horizontal layout, so the shown one gets the full width
    // beside the buttons.
    for (QScrollArea* area : {scrollBoxGeneralTrends, scrollBoxSTLevelTrends, scrollBoxSTSlopeTrends})
        area->setVisible(area == page);
}

bool TFrameGraphicView::eventFilter(QObject* watched, QEvent* event)
{
    // The area already has its new size when this event arrives, so the handlers can read its
    // width. The event is then passed on, so that the area still handles it too.
    if (event->type() == QEvent::Resize) {
        if (watched == scrollBoxGeneralTrends)
            runCommand(kUnit, "scrollBoxGeneralTrendsResize", [this] { scrollBoxGeneralTrendsResize(); });
        else if (watched == scrollBoxSTLevelTrends)
            runCommand(kUnit, "scrollBoxSTLevelTrendsResize", [this] { scrollBoxSTLevelTrendsResize(); });
        else if (watched == scrollBoxSTSlopeTrends)
            runCommand(kUnit, "scrollBoxSTSlopeTrendsResize", [this] { scrollBoxSTSlopeTrendsResize(); });
    }
    return TFrameStudyView::eventFilter(watched, event);
}

void TFrameGraphicView::scrollBoxGeneralTrendsResize()
{
    const int width = scrollBoxGeneralTrends->width();
    const int half = width / 2;
    // The right column takes the odd pixel and gives up the bar's room: a width of 801 makes
    // columns of 400 and 381, together the page's 781.
    const int right = width - half - scrollBarRoom;
    scrollBoxGeneralTrends->widget()->resize(width - scrollBarRoom, 2 * graphicHeight);
    bpmGraphic->setGeometry(0, 0, half, graphicHeight);
    bpGraphic->setGeometry(half, 0, right, graphicHeight);
    metsGraphic->setGeometry(0, graphicHeight, half, graphicHeight);
    dpGraphic->setGeometry(half, graphicHeight, right, graphicHeight);
}

void TFrameGraphicView::layOutLeads(QScrollArea* area, const std::vector<TTrendGraphic*>& graphics)
{
    const int width = area->width();
    const int half = width / 2;
    // Two leads share a row, rounded up: 12 leads need 6 rows and 13 need 7, which makes a page
    // 1400 pixels high.
    const int rows = (static_cast<int>(graphics.size()) + 1) / 2;
    area->widget()->resize(width - scrollBarRoom, rows * graphicHeight);
    for (std::size_t lead = 0; lead < graphics.size(); ++lead) {
        // A lead left out keeps its cell empty, so the others do not move up.
        if (!graphics[lead]) continue;
        // Even leads go left and odd ones right: lead 3 lies in the right column at 3 / 2 = 1 row
        // down, 200 pixels from the top.
        const int top = static_cast<int>(lead / 2) * graphicHeight;
        if (lead % 2 == 0)
            graphics[lead]->setGeometry(0, top, half, graphicHeight);
        else
            graphics[lead]->setGeometry(half, top, width - half - scrollBarRoom, graphicHeight);
    }
}

void TFrameGraphicView::graphicSelectTime(TrendPanel* graphic)
{
    // Stored before the signal is emitted, so that listeners find the time of the graphic just
    // clicked.
    selectedTime_ = graphic->selectedTime();
    emit selectTime();
}

void TFrameGraphicView::graphicDblClick(TrendPanel* graphic)
{
    // Switches only the graphic that was double-clicked between panning and zooming; the others
    // keep their mode.
    graphic->setInteraction(graphic->interaction() == TrendPanel::giPan ? TrendPanel::giZoom : TrendPanel::giPan);
}
