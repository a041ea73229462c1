#include "signal/filters/SquareFitFilter.h"

#include <cstddef>

template <typename In, typename Out>
TSquareFitFilter<In, Out>::TSquareFitFilter(int length) : fit_(length)
{
}

template <typename In, typename Out>
void TSquareFitFilter<In, Out>::filterWindow(const TFilterWindow<In>& window, Out* out)
{
    const int count = window.getCount();
    const int half = fit_.getHalf();
    const int span = count + fit_.getLength() - 1;
    samples_.resize(static_cast<std::size_t>(span));
    for (int t = 0; t < span; ++t)
        samples_[static_cast<std::size_t>(t)] = window.at(t - half);
    for (int i = 0; i < count; ++i)
        out[i] = fit_.centre(samples_.data() + i);
}

template class TSquareFitFilter<short, short>;
