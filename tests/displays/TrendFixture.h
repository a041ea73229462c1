#pragma once
// What the trend controls' tests share: a control of a given size shown
// offscreen, its picture's pixels, the texts it writes, and times in days.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <memory>

#include "PictureReading.h"
#include "displays/TrendPanel.h"

inline constexpr double secondsToDays(double seconds)
{
    return seconds / 86400;
}

inline constexpr QRgb trendRed = 0xFF0000;

// The height of a label in the trends' label font, as the controls measure it.
inline int labelHeight()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return QFontMetrics(font).height() + 3;
}

template <typename Control>
class TrendFixture : public ::testing::Test {
protected:
    TrendFixture()
    {
        control.show();
        control.setColor(0x0000FF);
    }

    QRgb pixel(int x, int y) const { return control.picture().pixel(x, y) & 0xFFFFFF; }
    int count(QRect area, QRgb colour) const { return countPixels(control.picture(), area, colour); }
    bool isWhite() const
    {
        return count(control.picture().rect(), 0xFFFFFF) == control.picture().width() * control.picture().height();
    }

    std::unique_ptr<RecordingPaintDevice> texts() { return recordTexts(control); }
    // The first text holding part, or an empty text.
    QString textWith(const QString& part)
    {
        const auto device = texts();
        for (const RecordedText& text : device->texts())
            if (text.text.contains(part)) return text.text;
        return {};
    }

    Control control;
};
