#pragma once
// The live window's page of trend graphics: blood pressure, heart rate,
// double product, the ST level and slope of the lead its list chooses, and
// METS, side by side over the recording so far. It owns the adapters that
// feed each graphic from the study's results, and detaches each before it
// deletes it. Redrawn when shown and when the window asks; a double click on
// a graphic is told by markEvent.

#include <QWidget>
#include <memory>

class QComboBox;
class TErgoStudy;
class TMinMaxTrendGraphic;
class TMinMaxTrendGraphicValues;
class TTrendGraphic;
class TTrendGraphicValues;
class TrendPanel;

class SessionTrendsPanel : public QWidget {
    Q_OBJECT

public:
    explicit SessionTrendsPanel(QWidget* parent);
    ~SessionTrendsPanel() override;

    // Every graphic fed from the study's results; the ST graphics from its first lead. The study stays the
    // caller's and outlives the panel.
    void showStudy(TErgoStudy& study, int leadCount);
    // Every graphic over the recording so far.
    void updateTrends();
    // The graphics a blood-pressure reading changes; the one a stage change does.
    void updateReadings();
    void updateStage();

signals:
    // A double click on a graphic at its selected time (a day fraction).
    void markEvent(TrendPanel* graphic);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showStLead(int lead);
    void layoutTrends();

    TErgoStudy* study_ = nullptr;
    QWidget* sPanel2;
    TMinMaxTrendGraphic* trendGraphicBP;
    TTrendGraphic* trendGraphicBPM;
    TTrendGraphic* trendGraphicDP;
    TTrendGraphic* trendGraphicSTLevel;
    TTrendGraphic* trendGraphicSTSlope;
    TTrendGraphic* trendGraphicMETS;
    QComboBox* comboSTChannel;
    std::unique_ptr<TMinMaxTrendGraphicValues> bloodPressureValues_;
    std::unique_ptr<TTrendGraphicValues> bpmValues_;
    std::unique_ptr<TTrendGraphicValues> dpValues_;
    std::unique_ptr<TTrendGraphicValues> stLevelValues_;
    std::unique_ptr<TTrendGraphicValues> stSlopeValues_;
    std::unique_ptr<TTrendGraphicValues> metsValues_;
};
