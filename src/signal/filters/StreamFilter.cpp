/*
 * Keeps the connections and the read position that the derived stream filters work from.
 */
#include "signal/filters/StreamFilter.h"

#include <cassert>

#include "signal/core/Signal.h"

void TStreamFilter::setInput(TSignal* input, int position)
{
    input_ = input;
    position_ = position;
    ++inputConnections_;
}

void TStreamFilter::setOutput(TSignal* output)
{
    output_ = output;
}

void TStreamFilter::assertConnected() const
{
    // Checked first because the next line dereferences both pointers.
    assert(input_ != nullptr && output_ != nullptr);
    assert(output_->getChannelCount() == input_->getChannelCount());
}
