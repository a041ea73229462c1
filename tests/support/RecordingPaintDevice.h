#pragma once
// A paint device that keeps no pixels: its engine records every text drawn
// on it, so a test reads what a control wrote, where and how, without
// looking at glyphs.

#include <QColor>
#include <QPaintDevice>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

struct RecordedText {
    QString text;
    QPoint topLeft;  // the top-left corner of the text's cell
    QColor pen;
    bool bold = false;
    Qt::BGMode backgroundMode = Qt::TransparentMode;
    QColor background;
};

class RecordingPaintDevice : public QPaintDevice {
public:
    explicit RecordingPaintDevice(QSize size);
    ~RecordingPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    const std::vector<RecordedText>& texts() const;
    // The first text equal to text, or null.
    const RecordedText* find(const QString& text) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSize size_;
    std::unique_ptr<Engine> engine_;
};
