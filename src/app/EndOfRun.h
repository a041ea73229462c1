#pragma once
// The run ends by closing its main window for good: the main window closes
// every review window, each writing its study (a study that cannot be
// written is traced, and its window closes anyway), then itself. Any other
// window (a test's) just closes.

class QWidget;

void closeMainWindowForGood(QWidget* window);
