/*
 * Fits a parabola around each sample by copying the needed stretch of the window into a scratch
 * buffer and sliding the fit along it. Whole blocks go through the same path as parts.
 */
#include "signal/filters/SquareFitFilter.h"

#include <cstddef>

template <typename In, typename Out>
TSquareFitFilter<In, Out>::TSquareFitFilter(int length) : fit_(length)
{
}

template <typename In, typename Out>
void TSquareFitFilter<In, Out>::filterWindow(const TFilterWindow<In>& window, Out* out)
{
    filterPart(window, 0, window.getCount(), out);
}

template <typename In, typename Out>
void TSquareFitFilter<In, Out>::filterPart(const TFilterWindow<In>& window, int from, int to, Out* out)
{
    const int first = inputSpan(window.getChannel(), from, to, window.getCount()).first;
    const int span = to - from + fit_.getLength() - 1;
    samples_.resize(static_cast<std::size_t>(span));
    window.read(first, span, samples_.data());
    fit_.centres(samples_.data(), to - from, out);
}

template <typename In, typename Out>
TFilterSpan TSquareFitFilter<In, Out>::inputSpan(int, int from, int to, int) const
{
    // With length 9 (half 4), outputs 0 … 249 read [−4, 254), the 258 samples filterPart asks for.
    return {from - fit_.getHalf(), to - fit_.getHalf() + fit_.getLength() - 1};
}

template class TSquareFitFilter<short, short>;
