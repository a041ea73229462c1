#include "ui/common/Gauge.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>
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

void Gauge::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const bool written = option.textVisible && !option.text.isEmpty();
    // The style writes the text in two colours split at the bar's end, each of which may match what lies
    // behind it (white on a light chunk's end): it goes on a patch of its own instead.
    option.textVisible = false;
    painter.drawControl(QStyle::CE_ProgressBar, option);
    if (!written) return;
    painter.setPen(palette().color(QPalette::Text));
    painter.setBackground(palette().base());
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QString text = QStringLiteral(" %1 ").arg(option.text);
    painter.drawText(rect(), Qt::AlignCenter, text);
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
