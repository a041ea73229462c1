#include "ui/common/Gauge.h"

#include <algorithm>

Gauge::Gauge(QWidget* parent) : QProgressBar(parent)
{
    show();
}

void Gauge::setMinValue(int value)
{
    min_ = value;
    show();
}

void Gauge::setMaxValue(int value)
{
    max_ = value;
    show();
}

void Gauge::setProgress(int value)
{
    progress_ = value;
    show();
}

void Gauge::show()
{
    if (max_ <= min_) {
        // Qt shows a range 0..0 as busy; an empty bar says "nothing yet".
        setRange(0, 1);
        setValue(0);
        return;
    }
    setRange(min_, max_);
    setValue(std::clamp(progress_, min_, max_));
}
