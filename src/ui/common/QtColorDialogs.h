#pragma once
// The colour dialog on screen, over the active window.

#include "ui/common/ColorDialogs.h"

class QtColorDialogs : public ColorDialogs {
public:
    std::optional<TColor> chooseColor(TColor initial) override;
};
