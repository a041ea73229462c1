/*
 * Stamps a format onto an already built signal, channel by channel, whatever the lengths of the
 * sources.
 */
#include "session/LiveSignalFormat.h"

#include <algorithm>

#include "signal/core/Signal.h"

void LiveSignalFormat::describe(TSignal& signal) const
{
    signal.setBits(bits);
    signal.setRange(minValue, maxValue);
    for (int c = 0; c < signal.getChannelCount(); ++c) {
        TChannel& channel = *signal.getChannel(c);
        // With two names and three channels, the third keeps the name it had.
        if (c < static_cast<int>(channelNames.size()))
            channel.setName(channelNames[static_cast<std::size_t>(c)].c_str());
        if (attributesFrom != nullptr && c < attributesFrom->getChannelCount())
            channel.copyAttributes(*attributesFrom->getChannel(c));
    }
}
