#pragma once
// Reading what a display control drew: the pixels of a colour in its
// picture, and the texts it writes, recorded on a device of the picture's size.

#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>

#include "displays/DisplayControl.h"
#include "displays/TrendPanel.h"
#include "support/RecordingPaintDevice.h"

inline int countPixels(const QImage& picture, QRect area, QRgb colour)
{
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            found += (picture.pixel(x, y) & 0xFFFFFF) == colour ? 1 : 0;
    return found;
}

inline std::unique_ptr<RecordingPaintDevice> recordTexts(DisplayControl& control)
{
    auto device = std::make_unique<RecordingPaintDevice>(control.picture().size());
    QPainter painter(device.get());
    painter.setFont(control.font());
    control.draw(painter, QRect(0, 0, device->width(), device->height()));
    return device;
}

inline std::unique_ptr<RecordingPaintDevice> recordTexts(TrendPanel& panel)
{
    auto device = std::make_unique<RecordingPaintDevice>(panel.picture().size());
    QPainter painter(device.get());
    painter.setFont(panel.font());
    panel.draw(painter);
    return device;
}
