#pragma once
// The texts a display control writes when it draws its picture, recorded.

#include <QPainter>

#include <memory>

#include "displays/DisplayControl.h"
#include "support/RecordingPaintDevice.h"

inline std::unique_ptr<RecordingPaintDevice> recordTexts(DisplayControl& display)
{
    auto device = std::make_unique<RecordingPaintDevice>(display.picture().size());
    QPainter painter(device.get());
    painter.setFont(display.font());
    display.draw(painter);
    return device;
}
