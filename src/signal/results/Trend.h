#pragma once
// A named series of (time, value) pairs: the heart-rate, blood-pressure, METs,
// double-product and per-lead ST trends of a study. Times are seconds from the
// start of the recording, values in the unit of the result. Nothing here
// throws beyond allocation; getTime, getValue and setValue take an index in
// [0, getCount()) (asserted in debug builds, unchecked otherwise).

#include <cstdint>
#include <vector>

#include "signal/results/ListEdition.h"
#include "signal/results/Result.h"

class TTrend : public TResult {
public:
    // Empty after construction.
    TTrend(int tag, const char* name) : TResult(tag, kTrendKind, name) {}

    virtual void clear();
    // Appends the pair.
    virtual void add(double time, double value);
    // For a series in ascending time order: appends the pair through add,
    // then moves it back past every pair of a later time, so the series stays
    // sorted and a pair whose time equals earlier times lands after them.
    // Each pass of the reordering repairs only the first inversion it meets,
    // so a series that was not sorted is not sorted by this either.
    virtual void addSorted(double time, double value);
    virtual int getCount() const;
    virtual double getTime(int i) const;
    virtual double getValue(int i) const;
    virtual void setValue(int i, double value);
    // The series' edition (ListEdition): the same while pairs are only
    // appended, at their place. A subclass that keeps its numbers elsewhere
    // answers 0: it tells nothing.
    virtual std::uint64_t getEdition() const { return edition_.number(); }

private:
    ListEdition edition_;
    std::vector<double> times_;
    std::vector<double> values_;  // as long as times_
};
