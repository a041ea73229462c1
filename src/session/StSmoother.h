#pragma once
// The mean of the last few values of one series: the live test smooths each
// lead's automatic ST level and slope over its last three beats with one, so
// that a single badly delineated beat does not jump the trend.
//
// The smoother starts empty; before it holds size values, the mean is that of
// the values it has. size >= 1 (asserted). Nothing here throws beyond
// allocation.

#include <vector>

class StSmoother {
public:
    explicit StSmoother(int size);

    // Keeps the value in place of the oldest once size values are held and
    // answers the mean of the values now held, the new one included (also kept
    // as the last mean).
    double add(double value);
    double getLastMean() const { return lastMean_; }

private:
    std::vector<double> values_;
    int position_ = 0;
    int count_ = 0;
    double lastMean_ = 0;
};
