#pragma once
// A progress gauge as the windows' gauges behave: a position outside the
// range is clamped to it (Qt's bar ignores such a value and keeps the old
// one), and a range without extent (a maximum of 0) shows an empty gauge,
// never Qt's busy animation. Its text is written on a patch of the
// window's base colour, so it reads the same wherever the bar ends.

#include <QProgressBar>

class Gauge : public QProgressBar {
    Q_OBJECT

public:
    explicit Gauge(QWidget* parent = nullptr);

    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    int progress() const { return progress_; }

    // The position is clamped again to the new range.
    void setMinValue(int value);
    void setMaxValue(int value);
    void setProgress(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show();

    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
};
