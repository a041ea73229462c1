#pragma once
// A number as the protocol editors show it: fixed decimals and the user's
// decimal separator, which the editors' readers take back.

#include <QString>

#include "platform/NumberFormat.h"
#include "platform/qt/DisplayFormat.h"

// decimals: 1 or 2.
inline QString shownNumber(double value, int decimals)
{
    return QString::fromStdString(
        numberformat::formatPrintf(displayformat::decimalSeparator(), decimals == 2 ? "%.2f" : "%.1f", value));
}
