#pragma once
// The channel class of the buffered signals; a channel like any other.

#include "signal/core/Channel.h"

template <typename T>
class TBufferedChannel : public TChannel {
public:
    using TChannel::TChannel;
};
