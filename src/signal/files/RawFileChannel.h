#pragma once
// The channel class of the signal kept in a file; a channel like any other.

#include "signal/core/Channel.h"

template <typename T>
class TRawFileChannel : public TChannel {
public:
    using TChannel::TChannel;
};
