#pragma once
// The second-order recursive low-pass that steadies the noise estimate of
// the adaptive Gaussian filters (unity gain at 0 Hz):
//   y(n) = (x(n) + 2 x(n − 1) + x(n − 2)) / G + a2 · y(n − 2) + a1 · y(n − 1)
// with G, a2 and a1 per rate:
//   250 Hz   G 15.6782638   a2 −0.3234846976   a1 1.068354407    (−3 dB at 20 Hz)
//   500 Hz   G 50.505       a2 −0.5731643146   a1 1.4939637515   (−3 dB at 20 Hz)
//   1000 Hz  G 307.7727     a2 −0.8123692828   a1 1.7993726784   (−3 dB at 15 Hz)
// The input is divided by G before the sum, which runs left to right:
// x0 + 2 x1 + x2 + a2 y2 + a1 y1.

#include <algorithm>
#include <cassert>

class TVarianceLowPass {
public:
    // rateHz is 250, 500 or 1000 (asserted). The histories start at 0.
    explicit TVarianceLowPass(int rateHz)
    {
        switch (rateHz) {
            case 250:
                gain_ = 15.6782638, a2_ = -0.3234846976, a1_ = 1.068354407;
                break;
            case 500:
                gain_ = 50.505, a2_ = -0.5731643146, a1_ = 1.4939637515;
                break;
            default:
                assert(rateHz == 1000);
                gain_ = 307.7727, a2_ = -0.8123692828, a1_ = 1.7993726784;
                break;
        }
    }

    // Zeroes both histories.
    void reset() { x0_ = x1_ = x2_ = y0_ = y1_ = y2_ = 0.0; }

    // Feeds one value; returns the new output, at least 1.0 (the output
    // history itself keeps the unclamped value).
    double step(double x)
    {
        x2_ = x1_;
        x1_ = x0_;
        x0_ = x / gain_;
        y2_ = y1_;
        y1_ = y0_;
        y0_ = x0_ + 2 * x1_ + x2_ + a2_ * y2_ + a1_ * y1_;
        return std::max(y0_, 1.0);
    }

private:
    double gain_ = 0.0;
    double a2_ = 0.0;
    double a1_ = 0.0;
    double x0_ = 0.0, x1_ = 0.0, x2_ = 0.0;
    double y0_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};
