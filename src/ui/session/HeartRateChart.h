#pragma once
// The live window's heart-rate chart: bars of the latest heart rates, newest
// first, under two lines at the submaximal and maximal rates, on a value
// axis from 40 to 200 bpm. The window fills the model; the widget paints it
// and keeps the two rates' labels (lbMx, lbSmx) beside their lines at every
// height it is given.

#include <QWidget>

class QLabel;
#include <vector>

#include "displays/ColorTable.h"

class HeartRateChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPoints = 30;
    static constexpr double kAxisMin = 40;
    static constexpr double kAxisMax = 200;
    static constexpr TColor kBarColour = 0xAFAF00;
    static constexpr TColor kSubMaxColour = 0x000080;
    static constexpr TColor kMaxColour = 0x0000FF;

    explicit HeartRateChart(QWidget* parent = nullptr);

    // The three series in their order: bars, submaximal line, maximal line.
    const std::vector<double>& bars() const { return bars_; }
    const std::vector<double>& subMaxLine() const { return subMax_; }
    const std::vector<double>& maxLine() const { return max_; }

    // kPoints bars of 0 and the two lines at their rates, each labelled with its rate.
    void reset(double subMaxBpm, double maxBpm);
    // Shifts the bars one place back and puts bpm first.
    void addRate(double bpm);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A label's top at height - floor(height × (rate - 40) / 170 + 0.5) - 15, kept inside the chart.
    void placeLabels();

    QLabel* maxLabel_;
    QLabel* subMaxLabel_;
    std::vector<double> bars_;
    std::vector<double> subMax_;
    std::vector<double> max_;
};
