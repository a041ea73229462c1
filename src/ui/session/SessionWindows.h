#pragma once
// The run-long windows that the live window shows, handed to it by its
// creator, with the screen it scales itself to. None is owned.

#include "ui/common/ScreenSize.h"

class StripReportPrinter;
class TFormDerivationImage;
class TFormEventEditor;
class TFormSummaryEdit;

struct SessionWindows {
    TFormDerivationImage* derivationImage = nullptr;
    ScreenSizeSource screenSize = primaryScreenSize;
    // Without an editor the operator cannot mark events.
    TFormEventEditor* eventEditor = nullptr;
    // Without a printer a print prepares the strip and prints nothing.
    StripReportPrinter* stripPrinter = nullptr;
    // Without an editor the stage table's edit does nothing.
    TFormSummaryEdit* summaryEdit = nullptr;
};
