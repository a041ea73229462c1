#pragma once
// The line st-eval prints for one measured beat, numbers in the C locale:
//   t=<fiducial s> hr=<bpm> st=<uV>,<uV>,... slope=<uV/s>,<uV/s>,...
// with one value per lead in signal order, "nan" where a lead was not
// measured; times with 3 decimals, the rest with 1.

#include <string>

#include "st-eval/LiveSt.h"

namespace steval {

std::string beatLine(const MeasuredBeat& beat);

}  // namespace steval
