#pragma once
// What the beat grids' tests share: a 250-Hz recording of two leads with a
// bump every second, its beats in memory and a classification in a temporary
// folder, to which each test adds classes of as many beats as it needs.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "StripFixture.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "displays/BeatGrid.h"
#include "support/TempFolder.h"

class GridFixture : public ::testing::Test {
protected:
    static constexpr int rateHz = 250;
    static constexpr double seconds = 200;

    GridFixture()
        : signal(makeSignal(2, rateHz, seconds, [](int, int k) { return k % rateHz < 25 ? 1000 : 0; })),
          beats(std::make_unique<MemoryBeatList>(signal.get()))
    {
        displayrecording::installTypeLabels();
        classes = makeClassification("classes");
    }

    std::unique_ptr<TRawFileBeatClassification> makeClassification(const char* name)
    {
        return std::make_unique<TRawFileBeatClassification>(signal.get(), beats.get(), folder.file(name).c_str(),
                                                            TRawFileBeatClassification::createMode);
    }

    // A beat at the next free second, its bump 0.05 s after its fiducial point.
    int addBeat(double rr = 0.8, double meanRR = 0.8)
    {
        TBeat beat(0, signal.get());
        const double time = nextSecond_++;
        beat.setTime(time);
        beat.setDuration(0.4);
        beat.setBeatValue(TBeat::rrValue, rr);
        beat.setBeatValue(TBeat::meanRRValue, meanRR);
        for (int lead = 0; lead < signal->getChannelCount(); ++lead)
            beat.setLeadValue(lead, TBeat::fiducialColumn, time + 0.05);
        return beats->addBeat(beat);
    }

    // A new class of `count` new beats, labelled with a basic type when one is given.
    TBeatClass* addClass(int count, int basicType = -1, const char* subtype = nullptr)
    {
        TBeatClass* beatClass = classes->createClass();
        for (int i = 0; i < count; ++i)
            beatClass->addBeat(addBeat());
        if (basicType >= 0) beatClass->setLabel(basicType, subtype);
        return beatClass;
    }

    // A point inside a cell of a grid of 50 × 100 cells in three columns, clear of its traces.
    static QPoint cellPoint(const BeatGrid& grid, int index)
    {
        return {(index % 3) * 50 + 3, (index / 3 - grid.firstRow()) * 100 + 50};
    }
    static QRgb cellColour(const BeatGrid& grid, int index)
    {
        const QPoint p = cellPoint(grid, index);
        return pixelOf(grid.picture(), p.x(), p.y());
    }
    static void click(BeatGrid& grid, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(&grid, Qt::LeftButton, modifiers, cellPoint(grid, index));
    }

    static QRgb pixelOf(const QImage& picture, int x, int y) { return picture.pixel(x, y) & 0xFFFFFF; }
    static int countIn(const QImage& picture, QRect area, QRgb colour)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += pixelOf(picture, x, y) == colour;
        return n;
    }

    TempFolder folder;
    std::unique_ptr<TBufferedSignal<short>> signal;
    std::unique_ptr<MemoryBeatList> beats;
    std::unique_ptr<TRawFileBeatClassification> classes;

private:
    int nextSecond_ = 1;
};

inline void sendWheel(QWidget& widget, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}
