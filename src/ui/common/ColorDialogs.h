#pragma once
// The colour dialog, behind a seam so tests answer it without a dialog on
// screen. Colours are colour references (0x00BBGGRR), as the colour sets keep them.

#include <optional>

#include "displays/ColorTable.h"

class ColorDialogs {
public:
    virtual ~ColorDialogs() = default;
    // The colour chosen starting from initial; none when the user cancels.
    virtual std::optional<TColor> chooseColor(TColor initial) = 0;
};

// The process's dialog: the Qt one until another is set, which must outlive its users.
ColorDialogs& colorDialogs();
void setColorDialogs(ColorDialogs* dialogs);
