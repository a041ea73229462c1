#pragma once
// A filter of a stored signal, block by block. It never runs by itself: a
// generated signal asks it for one block at a time, or for a part of one, and
// hands it the samples of its source around that block, so that a filter
// longer than one sample can look across block edges. In is the source's
// sample type (16-bit), Out the type of the filtered samples (16-bit for
// display filters, double for the wavelet scales).

#include <algorithm>
#include <vector>

#include "signal/filters/FilterWindow.h"

template <typename In, typename Out>
class TFilter {
public:
    virtual ~TFilter() = default;

    // count outputs from three bare blocks of count samples: out[i] belongs
    // to current[i]; previous and next may be null (missing blocks read as
    // zeros).
    virtual void filterBlocks(const In* current, Out* out, const In* previous, const In* next, int count) = 0;

    // window.getCount() outputs, one per sample of the window's current block.
    virtual void filterWindow(const TFilterWindow<In>& window, Out* out) = 0;

    // Outputs from … to − 1 of the window's current block into out[0 …],
    // each equal to what filterWindow gives there; the window needs to hold
    // only inputSpan(channel, from, to, count). Here the whole block is
    // filtered and the part copied.
    virtual void filterPart(const TFilterWindow<In>& window, int from, int to, Out* out)
    {
        std::vector<Out> whole(static_cast<std::size_t>(window.getCount()));
        filterWindow(window, whole.data());
        std::copy(whole.begin() + from, whole.begin() + to, out);
    }

    // The offsets of the current block of count samples that outputs from …
    // to − 1 of the channel read. Here all three blocks.
    virtual TFilterSpan inputSpan(int channel, int from, int to, int count) const
    {
        static_cast<void>(channel), static_cast<void>(from), static_cast<void>(to);
        return {-count, 2 * count};
    }

protected:
    TFilter() = default;
    TFilter(const TFilter&) = default;
    TFilter& operator=(const TFilter&) = default;
};
