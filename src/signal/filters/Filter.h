#pragma once
// A filter of a stored signal, block by block. It never runs by itself: a
// generated signal asks it for one block at a time and hands it the
// neighbouring blocks of its source, so that a filter longer than one sample
// can look across block edges. In is the source's sample type (16-bit),
// Out the type of the filtered samples (16-bit for display filters, double
// for the wavelet scales).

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

protected:
    TFilter() = default;
    TFilter(const TFilter&) = default;
    TFilter& operator=(const TFilter&) = default;
};
