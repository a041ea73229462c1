#pragma once
// The channel class of the generated (filtered) views; a channel like any other.

#include "signal/core/Channel.h"

template <typename In, typename Out>
class TGeneratedChannel : public TChannel {
public:
    using TChannel::TChannel;
};
