#pragma once
// How the live signals of a test describe their samples: the acquisition
// source's rate, resolution and range, the channels' names and the two
// attributes each channel carries over from the study's signal.

#include <string>
#include <vector>

class TSignal;

struct LiveSignalFormat {
    int channelCount = 1;
    int sampleRateHz = 1000;
    int bits = 16;
    double minValue = -1.0;
    double maxValue = 1.0;
    // One per channel, or none to leave the channels unnamed.
    std::vector<std::string> channelNames;
    // When set, channel c takes the attributes of its channel c (not owned).
    const TSignal* attributesFrom = nullptr;

    // Gives the signal the resolution, the range, the names and the
    // attributes, over the channels both have.
    void describe(TSignal& signal) const;
};
