/*
 * Passes the call on to QApplication, leaving both arguments unused.
 */
#include "platform/qt/QtBeeper.h"

#include <QApplication>

void QtBeeper::beep(int, int)
{
    QApplication::beep();
}
