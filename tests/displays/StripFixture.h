#pragma once
// What the strip's tests share: a 16-bit recording at 1000 counts per mV on
// a 1000 × 400 picture, a beat list in memory, and the labels of the basic
// beat types as the "TypeLabels" catalogue gives them in Spanish.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "classification/MemoryBeatList.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/Exception.h"
#include "sample-studies/DisplayRecording.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "signal/core/Channel.h"
#include "support/TempFolder.h"

// Counts of a sample: the lead's value in counts (1000 a mV) at a sample index.
using Waveform = std::function<int(int channel, int sample)>;

inline std::unique_ptr<TBufferedSignal<short>> makeSignal(int channels, int rateHz, double seconds,
                                                          const Waveform& wave = {})
{
    const int count = static_cast<int>(std::lround(seconds * rateHz));
    const int buffer = (count / 1000 + 1) * 1000;
    auto signal = std::make_unique<TBufferedSignal<short>>(1000, buffer, channels, rateHz);
    signal->setRange(-32.768, 32.768);  // 1000 counts per mV
    std::vector<std::vector<short>> data(static_cast<std::size_t>(channels), std::vector<short>(count));
    std::vector<const short*> pointers;
    for (int c = 0; c < channels; ++c) {
        for (int k = 0; k < count; ++k)
            data[c][k] = static_cast<short>(wave ? wave(c, k) : 0);
        pointers.push_back(data[c].data());
        const std::string name = "L" + std::to_string(c + 1);
        signal->getChannel(c)->setName(name.c_str());
    }
    signal->appendChannelData(pointers.data(), count);
    return signal;
}

// A classification of a recording's beats in a folder of its own.
class LabelledClasses {
public:
    LabelledClasses(TSignal* signal, TBeatList* beats)
        : classes(signal, beats, folder.file("classes").c_str(), TRawFileBeatClassification::createMode)
    {
    }
    // A new class labelled with a basic type and a subtype (null for none).
    TBeatClass* add(int basicType, const char* subtype = nullptr)
    {
        TBeatClass* beatClass = classes.createClass();
        beatClass->setLabel(basicType, subtype);
        return beatClass;
    }

    TempFolder folder;
    TRawFileBeatClassification classes;
};

class StripTest : public ::testing::Test {
protected:
    static constexpr int width = 1000;
    static constexpr int pictureHeight = 400;

    StripTest()
    {
        displayrecording::installTypeLabels();
        display.resize(width, pictureHeight + TLinearEcgDisplay::scrollBarHeight);
        display.show();
    }

    // Attaches a signal and an empty beat list to the display.
    void attach(std::unique_ptr<TBufferedSignal<short>> s)
    {
        display.setBeatList(nullptr);
        display.setSignal(nullptr);
        signal = std::move(s);
        beats = std::make_unique<MemoryBeatList>(signal.get());
        display.setSignal(signal.get());
    }

    int addBeat(double time, double duration, int classId = 0, double rr = 0.8, double meanRR = 0.8)
    {
        TBeat beat(0, signal.get());
        beat.setTime(time);
        beat.setDuration(duration);
        beat.setClassId(classId);
        beat.setValid(classId >= 0);
        beat.setBeatValue(TBeat::rrValue, rr);
        beat.setBeatValue(TBeat::meanRRValue, meanRR);
        for (int lead = 0; lead < signal->getChannelCount(); ++lead)
            beat.setLeadValue(lead, TBeat::fiducialColumn, time + duration / 2);
        return beats->addBeat(beat);
    }

    QRgb pixel(int x, int y) const { return display.picture().pixel(x, y) & 0xFFFFFF; }
    static QRgb rgb(TColor colour) { return displays::toQColor(colour).rgb() & 0xFFFFFF; }
    // The rows of a column holding a colour.
    std::vector<int> rowsIn(int x, QRgb colour) const
    {
        std::vector<int> rows;
        for (int y = 0; y < display.picture().height(); ++y)
            if (pixel(x, y) == colour) rows.push_back(y);
        return rows;
    }

    TLinearEcgDisplay display;
    std::unique_ptr<TBufferedSignal<short>> signal;
    std::unique_ptr<MemoryBeatList> beats;
};
