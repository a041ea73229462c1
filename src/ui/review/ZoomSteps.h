#pragma once
// The preview's zoom steps: in, the first step above the current zoom; out,
// the first below it; nothing beyond the last step.

#include <array>
#include <optional>

namespace zoomsteps {

inline constexpr std::array<double, 7> kSteps{0.1, 0.25, 0.5, 0.75, 1, 1.5, 2};

inline std::optional<double> zoomIn(double zoom)
{
    for (const double step : kSteps)
        if (step > zoom) return step;
    return std::nullopt;
}

inline std::optional<double> zoomOut(double zoom)
{
    for (auto step = kSteps.rbegin(); step != kSteps.rend(); ++step)
        if (*step < zoom) return *step;
    return std::nullopt;
}

}  // namespace zoomsteps
