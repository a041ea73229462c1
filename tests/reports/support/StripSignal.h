/*
 * Builds a whole recording in its constructor: both signals are filled lead by lead from the given
 * functions, at 1000 samples per second. Beats and pulses start empty, and a test adds them before
 * it hands the recording to a view. The beat list and each beat are given the address of filtered,
 * so the recording has to stay alive and in place while they are in use.
 */
#pragma once
// A small recording for the strip objects: a filtered and a raw signal of
// 1000-Hz counts held in memory, named leads, a beat list and pacemaker pulse
// times, each set by the test.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/core/Channel.h"
#include "study/ValueArray.h"

class StripSignal {
public:
    // value(lead, sample) gives the filtered counts; the raw signal holds raw(lead, sample).
    StripSignal(int leads, double seconds, std::function<int(int, int)> value, int bits = 12,
                std::function<int(int, int)> raw = {})
        : samples_(static_cast<int>(seconds * 1000)),
          filtered(1000, bufferFor(samples_), leads, 1000),
          rawSignal(1000, bufferFor(samples_), leads, 1000),
          beats(&filtered, 1000)
    {
        filtered.setBits(bits);
        filtered.setRange(-5.12, 5.12);
        rawSignal.setBits(bits);
        std::vector<std::vector<short>> values(leads, std::vector<short>(samples_));
        std::vector<std::vector<short>> raws(leads, std::vector<short>(samples_));
        for (int lead = 0; lead < leads; ++lead) {
            filtered.getChannel(lead)->setName(leadName(lead).c_str());
            for (int j = 0; j < samples_; ++j) {
                values[lead][j] = static_cast<short>(value(lead, j));
                // An empty raw function tests false, and the raw signal then repeats the filtered
                // counts.
                raws[lead][j] = static_cast<short>(raw ? raw(lead, j) : value(lead, j));
            }
        }
        std::vector<const short*> perLead, perRawLead;
        for (int lead = 0; lead < leads; ++lead) {
            perLead.push_back(values[lead].data());
            perRawLead.push_back(raws[lead].data());
        }
        filtered.appendChannelData(perLead.data(), samples_);
        rawSignal.appendChannelData(perRawLead.data(), samples_);
    }

    static std::string leadName(int lead)
    {
        static const char* const names[] = {"I",  "II", "III", "aVR", "aVL", "aVF", "V1",
                                            "V2", "V3", "V4",  "V5",  "V6",  "CM5"};
        // Past the 13 names the index itself serves, so lead 13 is called L13.
        return lead < 13 ? names[lead] : "L" + std::to_string(lead);
    }

    void addBeat(double time, double rr, bool valid = true)
    {
        // The count before the insertion serves as the beat's index, so the first beat gets 0.
        TBeat beat(beats.getCount(), &filtered);
        beat.setTime(time);
        beat.setDuration(0.6);
        beat.setValid(valid);
        if (!valid) beat.setClassId(-1);
        beat.setLeadValue(0, 0, time + 0.05);
        beat.setBeatValue(0, rr);
        beats.addBeat(beat);
    }

    std::vector<std::uint8_t> allLeads() const { return std::vector<std::uint8_t>(filtered.getChannelCount(), 1); }

private:
    // Rounds to the next whole thousand strictly above the sample count: 8 s give 8000 samples and
    // a buffer of 9000.
    static int bufferFor(int samples) { return (samples / 1000 + 1) * 1000; }

    // Declared ahead of the signals because members initialise in declaration order and both
    // buffer sizes are computed from it.
    int samples_;

public:
    TBufferedSignal<short> filtered;
    TBufferedSignal<short> rawSignal;
    TBufferedBeatList beats;
    TValueArray pulses{0, "PACEMAKER_PULSES"};
};
