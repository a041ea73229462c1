#pragma once
// The leads the acquisition clears now, for the live monitors, which show the
// newest page only: a lead is labelled while its cleared flag is set.

#include <array>
#include <functional>
#include <utility>

#include "displays/ClearedLeads.h"

class LiveClearedLeads final : public IClearedLeads {
public:
    using Flags = std::function<std::array<bool, 13>()>;
    explicit LiveClearedLeads(Flags flags) : flags_(std::move(flags)) {}

    bool isCleared(int channel, int, int) const override
    {
        return channel >= 0 && channel < 13 && flags_()[static_cast<std::size_t>(channel)];
    }

private:
    Flags flags_;
};
