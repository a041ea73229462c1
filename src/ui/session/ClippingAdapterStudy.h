#pragma once
// Clipped runs of the recorded signal for the live strip: the same finder the
// review strip uses.

#include "ui/common/ClippingAdapter.h"

using TClippingAdapterStudy = TClippingAdapter;
