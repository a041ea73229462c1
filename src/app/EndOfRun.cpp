/*
 * Closes a window handed over as a plain QWidget, telling the main form apart by a cast.
 */
#include "app/EndOfRun.h"

#include "ui/main/MainForm.h"

void closeMainWindowForGood(QWidget* window)
{
    if (auto* mainForm = qobject_cast<TMainForm*>(window))
        mainForm->closeForGood();
    else
        window->close();
}
