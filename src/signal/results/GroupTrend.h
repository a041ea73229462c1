#pragma once
// A trend that divides time into groups of equal width and keeps one number
// per group: group i covers [i × width, (i + 1) × width) seconds. The
// arrhythmia analyses keep per-hour (24 × 3600 s) and per-minute
// (1440 × 60 s) tallies in them. What an item does to its group is the
// subclass's accumulate; the (time, value) series of TTrend stays empty.
// Nothing here throws beyond allocation.

#include <vector>

#include "signal/results/Trend.h"

class TGroupTrend : public TTrend {
public:
    // Width 1 s and no groups until init.
    TGroupTrend(int tag, const char* name) : TTrend(tag, name) {}

    // Sets the width and the number of groups, then resets every group.
    void init(double widthSec, unsigned count);

    // Every group back to its reset value; width and count stay.
    void clear() override;
    // Accumulates value into the group of time: time / width truncated
    // toward zero, so a time in (-width, 0) falls into group 0. An item
    // outside the groups (or of a NaN time) is dropped without notice.
    void add(double time, double value) override;
    void addSorted(double time, double value) override;
    int getCount() const override;
    // The start of group i, i × width.
    double getTime(int i) const override;
    // Group i.
    double getValue(int i) const override;
    void setValue(int i, double value) override;
    // Groups change in place: no edition.
    std::uint64_t getEdition() const override { return 0; }

    // Sets every group to 0.
    virtual void resetGroups();
    virtual void accumulate(int group, double value) = 0;

protected:
    double& groupValue(int i);

private:
    double widthSec_ = 1.0;
    unsigned count_ = 0;
    std::vector<double> groups_;
};
