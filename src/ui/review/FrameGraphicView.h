#pragma once
// The trends pane of a study: heart rate, blood pressure, METs and double
// product on one page, the ST level and the ST slope of every lead on two
// more, each graphic over the whole recording. A click on a plot picks its
// time for the window; a double click switches that graphic between panning
// and zooming.

#include <memory>
#include <vector>

#include "displays/MinMaxTrendGraphic.h"
#include "displays/TrendGraphic.h"
#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QScrollArea;
class QToolButton;
class TTrend;

class TFrameGraphicView : public TFrameStudyView, public ITimePickPane {
    Q_OBJECT

public:
    // One trend as a graphic reads it: times in days from base.
    class TTrendGraphicValues : public TTrendGraphic::ITrendValues {
    public:
        explicit TTrendGraphicValues(const TTrend& trend, double base = 0) : trend_(trend), base_(base) {}
        int count() override;
        TDateTime time(int i) override;
        double value(int i) override;

    private:
        const TTrend& trend_;
        double base_;
    };

    // The systolic and diastolic trends as one pair per reading: min the
    // systolic, max the diastolic; as many pairs as the shorter trend holds.
    class TMinMaxTrendGraphicValues : public TMinMaxTrendGraphic::IMinMaxTrendValues {
    public:
        TMinMaxTrendGraphicValues(const TTrend& lower, const TTrend& upper, double base = 0)
            : lower_(lower), upper_(upper), base_(base)
        {
        }
        int count() override;
        TDateTime time(int i) override;
        double min(int i) override;
        double max(int i) override;

    private:
        const TTrend& lower_;
        const TTrend& upper_;
        double base_;
    };

    TFrameGraphicView(QWidget* owner, TErgoStudy* study);
    ~TFrameGraphicView() override;

    double selectedTime() const override { return selectedTime_; }
    // New heart-rate and pressure sources, then every graphic redrawn; the ranges stay.
    void updateView() override;

    QToolButton* btGeneral;
    QToolButton* btSTLevel;
    QToolButton* btSTSlope;
    QScrollArea* scrollBoxGeneralTrends;
    QScrollArea* scrollBoxSTLevelTrends;
    QScrollArea* scrollBoxSTSlopeTrends;
    TTrendGraphic* bpmGraphic;
    TMinMaxTrendGraphic* bpGraphic;
    TTrendGraphic* metsGraphic;
    TTrendGraphic* dpGraphic;
    // By lead index; null for a lead without graphics.
    std::vector<TTrendGraphic*> stLevelGraphics;
    std::vector<TTrendGraphic*> stSlopeGraphics;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage(QScrollArea* page);
    TTrendGraphic* addTrend(QWidget* page, const TTrend& trend);
    void setUpGraphic(TrendPanel* graphic, const std::string& title, TColor colour, double min, double max,
                      double valueStep);
    void scrollBoxGeneralTrendsResize();
    void scrollBoxSTLevelTrendsResize() { layOutLeads(scrollBoxSTLevelTrends, stLevelGraphics); }
    void scrollBoxSTSlopeTrendsResize() { layOutLeads(scrollBoxSTSlopeTrends, stSlopeGraphics); }
    void layOutLeads(QScrollArea* area, const std::vector<TTrendGraphic*>& graphics);
    void graphicSelectTime(TrendPanel* graphic);
    void graphicDblClick(TrendPanel* graphic);

    std::vector<std::unique_ptr<TTrendGraphicValues>> trendValues_;
    std::unique_ptr<TTrendGraphicValues> bpmValues_;
    std::unique_ptr<TMinMaxTrendGraphicValues> bpValues_;
    std::vector<TrendPanel*> graphics_;
    double durationDays_ = 0;
    double selectedTime_ = 0;
};
