#pragma once
// Narrowing stores saturate: a value too large for the target keeps its sign
// and becomes the largest representable one; it never wraps. NaN becomes 0.

#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

template <std::integral To, typename From>
    requires std::is_arithmetic_v<From>
constexpr To saturatingCast(From value) noexcept
{
    using Limits = std::numeric_limits<To>;
    if constexpr (std::is_floating_point_v<From>) {
        if (std::isnan(value)) return 0;
        // Compare in long double: every 64-bit bound is exact there.
        const long double v = value;
        if (v <= static_cast<long double>(Limits::min())) return Limits::min();
        if (v >= static_cast<long double>(Limits::max())) return Limits::max();
        return static_cast<To>(value);  // truncates toward zero
    } else {
        if (std::cmp_less(value, Limits::min())) return Limits::min();
        if (std::cmp_greater(value, Limits::max())) return Limits::max();
        return static_cast<To>(value);
    }
}
