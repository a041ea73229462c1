#pragma once
// The run-long windows that the live window shows, handed to it by its
// creator, with the screen it scales itself to. None is owned.

#include "ui/common/ScreenSize.h"

class TFormDerivationImage;

struct SessionWindows {
    TFormDerivationImage* derivationImage = nullptr;
    ScreenSizeSource screenSize = primaryScreenSize;
};
