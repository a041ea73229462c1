/*
 * Reads the primary screen through Qt, allowing for there being none.
 */
#include "ui/common/ScreenSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QSize primaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

void centreOnPrimaryScreen(QWidget& window)
{
    // The size must be settled before centring, because the frame's corner is worked out from it.
    window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}
