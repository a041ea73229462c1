/*
 * Gives a plain main window its title and starting size.
 */
#include "app/PlaceholderMainWindow.h"

#include <QApplication>

PlaceholderMainWindow::PlaceholderMainWindow()
{
    setWindowTitle(QApplication::applicationDisplayName());
    resize(1024, 720);
}
