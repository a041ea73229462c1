#pragma once
// A result that holds one number; the analyses count items in it.

#include "signal/results/Result.h"

class TValue : public TResult {
public:
    // Holds 0 after construction.
    TValue(int tag, const char* name) : TResult(tag, kValueKind, name) {}

    double getValue() const { return value_; }
    void setValue(double value) { value_ = value; }

private:
    double value_ = 0.0;
};
