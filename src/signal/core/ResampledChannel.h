#pragma once
// The channel class of the resampled views; a channel like any other.

#include "signal/core/Channel.h"

template <typename T>
class TResampledChannel : public TChannel {
public:
    using TChannel::TChannel;
};
