#pragma once
// Where a window learns the screen's size in pixels: the primary screen in the
// program, a chosen size in tests; and the dialogs shown centred on it.

#include <QSize>
#include <functional>

using ScreenSizeSource = std::function<QSize()>;

// The primary screen's size; empty when there is no screen.
QSize primaryScreenSize();

class QWidget;

// Sizes the window to its contents and centres it on the primary screen.
void centreOnPrimaryScreen(QWidget& window);
