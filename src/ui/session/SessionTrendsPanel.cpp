/*
 * Draws the trends of a study's results as six graphics side by side. The constructor builds the
 * graphics without data; showStudy() then gives them adapters over the result set's trends, with
 * their limits and scales, and the update functions redraw them as the test goes on. The panel
 * keeps the adapters while the graphics work through plain pointers to them, so the order in which
 * adapters are replaced and destroyed matters. The study is kept by pointer too and must stay
 * alive while the panel uses it.
 */
#include "ui/session/SessionTrendsPanel.h"

#include <QComboBox>

#include "displays/MinMaxTrendGraphic.h"
#include "displays/TrendGraphic.h"
#include "platform/Translator.h"
#include "signal/core/Signal.h"
#include "storage/EcgHeader.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "ui/common/CommandBoundary.h"
#include "ui/session/MinMaxTrendGraphicValues.h"
#include "ui/session/SessionWidgets.h"
#include "ui/session/TrendGraphicValues.h"

using sessionwidgets::named;

namespace {

// The failures of the page's commands are traced as the window's.
constexpr const char* kUnit = "TFormSession";
// A fraction of a day, like the time limits in updateTrends(): 5 / 1440 is five minutes.
constexpr double kTrendTimeStep = 5.0 / 1440;

}  // namespace

SessionTrendsPanel::SessionTrendsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("tabSheetTrends");
    sPanel2 = named(new QWidget(this), "sPanel2");
    trendGraphicBP = named(new TMinMaxTrendGraphic(sPanel2), "trendGraphicBP");
    trendGraphicBPM = named(new TTrendGraphic(sPanel2), "trendGraphicBPM");
    trendGraphicDP = named(new TTrendGraphic(sPanel2), "trendGraphicDP");
    trendGraphicSTLevel = named(new TTrendGraphic(sPanel2), "trendGraphicSTLevel");
    trendGraphicSTSlope = named(new TTrendGraphic(sPanel2), "trendGraphicSTSlope");
    trendGraphicMETS = named(new TTrendGraphic(sPanel2), "trendGraphicMETS");
    // TColor holds blue in its high byte and red in its low one, so 0xFF0000 is blue, not red.
    constexpr TColor purple = 0x800080, blue = 0xFF0000, green = 0x008000;
    trendGraphicBP->setColor(purple);
    // The pressure graphic is of another class and cannot stand in this table; its title and
    // colour are set apart.
    const std::pair<TTrendGraphic*, const char*> titled[] = {{trendGraphicBPM, "FC"},
                                                             {trendGraphicDP, "Doble Producto"},
                                                             {trendGraphicSTLevel, "Nivel ST (mm)"},
                                                             {trendGraphicSTSlope, "Pendiente ST (mm/seg)"},
                                                             {trendGraphicMETS, "METS"}};
    for (const auto& [graphic, title] : titled) {
        graphic->setTitle(translated(title));
        graphic->setColor(graphic == trendGraphicBPM ? blue : green);
    }
    trendGraphicBP->setTitle(translated("PAS/PAD (mmHg)"));
    // As a child of the ST level graphic the combo moves with it; the offsets keep it clear of the
    // value axis and the title.
    comboSTChannel = named(new QComboBox(trendGraphicSTLevel), "comboSTChannel");
    comboSTChannel->move(TrendPanel::valueAxisWidth + 2, TrendPanel::titleHeight + 2);
    // The index is -1 when the combo has no current item, and there is no study before
    // showStudy(); neither case may reach showStLead().
    connect(comboSTChannel, &QComboBox::currentIndexChanged, this, [this](int lead) {
        runCommand(kUnit, "comboSTChannelChange", [this, lead] {
            if (lead >= 0 && study_) showStLead(lead);
        });
    });
    // The list's type is written out because the graphics are of two classes, from which no common
    // element type would be deduced.
    for (TrendPanel* graphic :
         std::initializer_list<TrendPanel*>{trendGraphicBPM, trendGraphicSTLevel, trendGraphicSTSlope, trendGraphicBP,
                                            trendGraphicMETS, trendGraphicDP})
        connect(graphic, &TrendPanel::dblClick, this, &SessionTrendsPanel::markEvent);
}

// The graphics are child widgets, destroyed by the QWidget base only after this class's members,
// the adapters among them, are gone.
SessionTrendsPanel::~SessionTrendsPanel()
{
    // Each graphic lets go of its adapter before the adapter goes.
    for (TTrendGraphic* graphic :
         {trendGraphicBPM, trendGraphicDP, trendGraphicSTLevel, trendGraphicSTSlope, trendGraphicMETS})
        graphic->setValues(nullptr);
    trendGraphicBP->setValues(nullptr);
}

void SessionTrendsPanel::showStudy(TErgoStudy& study, int leadCount)
{
    study_ = &study;
    {
        // Adding the first item to an empty combo already changes its index. As study_ is set by
        // now, the handler would run showStLead() in the middle of the filling; the direct call
        // below does it once instead.
        const QSignalBlocker quiet(comboSTChannel);
        for (int lead = 0; lead < leadCount; ++lead)
            comboSTChannel->addItem(kStudyLeadNames[lead]);
        comboSTChannel->setCurrentIndex(0);
    }
    TErgoResultSet& results = *study.getResultSet();
    // Sets the value range and the scale steps of one graphic; the time step is common to all. For
    // the heart rate, 0 to 200 by 10 makes 20 steps.
    const auto install = [](TrendPanel* graphic, double min, double max, double step) {
        graphic->setValueLimits(min, max);
        graphic->setScaleInterval(kTrendTimeStep, step);
    };
    bpmValues_ = std::make_unique<TTrendGraphicValues>(&results.bpmTrend(), 0);
    trendGraphicBPM->setValues(bpmValues_.get());
    install(trendGraphicBPM, 0, 200, 10);
    // Installs both ST adapters for the first lead, matching the combo's index 0. The limits set
    // next do not depend on the lead, so a later change of lead leaves them alone.
    showStLead(0);
    install(trendGraphicSTLevel, -5, 5, 1);
    install(trendGraphicSTSlope, -100, 100, 10);
    // One adapter joins the systolic and diastolic trends, so that a single graphic shows both.
    bloodPressureValues_ = std::make_unique<TMinMaxTrendGraphicValues>(&results.sysBpTrend(), &results.diaBpTrend(), 0);
    trendGraphicBP->setValues(bloodPressureValues_.get());
    install(trendGraphicBP, 0, 300, 50);
    metsValues_ = std::make_unique<TTrendGraphicValues>(&results.metsTrend(), 0);
    trendGraphicMETS->setValues(metsValues_.get());
    install(trendGraphicMETS, 0, 25, 5);
    trendGraphicMETS->setStyle(TTrendGraphic::gsBar);
    dpValues_ = std::make_unique<TTrendGraphicValues>(&results.dpTrend(), 0);
    trendGraphicDP->setValues(dpValues_.get());
    install(trendGraphicDP, 0, 30000, 500);
    trendGraphicDP->setNumberFormat("0");
}

// Needs study_ set and a lead that the result set has. Level and slope are exchanged together, so
// both graphics stay on the same lead.
void SessionTrendsPanel::showStLead(int lead)
{
    TErgoResultSet& results = *study_->getResultSet();
    // Each old adapter goes only once its graphic holds the new one.
    auto level = std::make_unique<TTrendGraphicValues>(&results.stLevelTrend(lead), 0);
    trendGraphicSTLevel->setValues(level.get());
    stLevelValues_ = std::move(level);
    auto slope = std::make_unique<TTrendGraphicValues>(&results.stSlopeTrend(lead), 0);
    trendGraphicSTSlope->setValues(slope.get());
    stSlopeValues_ = std::move(slope);
}

void SessionTrendsPanel::updateTrends()
{
    if (!study_) return;
    // Seconds to days: 1200 s give 0.0139, which is four time steps. The duration is read anew on
    // each call, so the time axis stretches as the signal grows.
    const double end = study_->getSignal()->getDuration() / 86400;
    for (TrendPanel* graphic :
         std::initializer_list<TrendPanel*>{trendGraphicBPM, trendGraphicSTLevel, trendGraphicSTSlope, trendGraphicBP,
                                            trendGraphicMETS, trendGraphicDP}) {
        graphic->setTimeLimits(0, end);
        graphic->updateGraphic();
    }
}

// Redraws only the pressures and the double product. The time limits stay as the last
// updateTrends() left them.
void SessionTrendsPanel::updateReadings()
{
    trendGraphicBP->updateGraphic();
    trendGraphicDP->updateGraphic();
}

void SessionTrendsPanel::updateStage()
{
    trendGraphicMETS->updateGraphic();
}

void SessionTrendsPanel::layoutTrends()
{
    sPanel2->setGeometry(0, 0, width(), height());
    // The integer division may leave up to 5 pixels, which go to the first column. For a width of
    // 1000, w is 166, the pressure graphic gets 170, and the last column starts at 834 and ends
    // exactly at 1000.
    const int w = width() / 6;
    int x = 0;
    const std::pair<QWidget*, int> columns[] = {
        {trendGraphicBP, width() - 5 * w}, {trendGraphicBPM, w},     {trendGraphicDP, w},
        {trendGraphicSTLevel, w},          {trendGraphicSTSlope, w}, {trendGraphicMETS, w}};
    for (const auto& [graphic, columnWidth] : columns) {
        graphic->setGeometry(x, 0, columnWidth, height());
        x += columnWidth;
    }
}

void SessionTrendsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTrends();
}

// Brings the time axis up to the present duration each time the page appears; before a study is
// set, updateTrends() returns at once.
void SessionTrendsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTrends();
}
