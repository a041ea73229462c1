#include "ui/common/ScreenSize.h"

#include <QGuiApplication>
#include <QScreen>

QSize primaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}
