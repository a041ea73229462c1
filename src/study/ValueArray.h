#pragma once
// A result holding a numbered list of numbers: one element per stage or per
// blood-pressure reading, or the pacemaker pulse times. Reading outside the
// list gives 0, as does an element that is not a number, so a view never has
// to check before it draws.

#include <cstdint>
#include <vector>

#include "signal/results/ListEdition.h"
#include "signal/results/Result.h"

class TValueArray : public TResult {
public:
    // Empty after construction.
    TValueArray(int tag, const char* name) : TResult(tag, kValueArrayKind, name) {}

    int getCount() const { return count_; }
    // 0 for an index outside the list and for a NaN element.
    double getValue(int i) const;
    // Grows the list to i + 1 elements (new ones 0) when needed, then sets
    // element i. A negative index does nothing (asserted in debug builds).
    void setValue(int i, double value);
    // New elements are 0; elements from count on are dropped. A negative
    // count does nothing (asserted in debug builds). Growing costs nothing:
    // a document may name a long array and hold few values.
    void resize(int count);
    // The list's edition (ListEdition): the same while it only grows, by a
    // resize or by setting an element past its end.
    std::uint64_t getEdition() const { return edition_.number(); }

private:
    ListEdition edition_;
    // The elements up to the last one set; the rest of the count reads 0.
    std::vector<double> values_;
    int count_ = 0;
};
