// Start-up makes the run-long windows after the main window, in their order,
// and keeps them for the windows that show them.

#include "app/QtStartupHooks.h"

#include <gtest/gtest.h>

#include "app/OstrelineApplication.h"
#include "app/TerminationSignals.h"
#include "support/TraceInTempFolder.h"
#include "support/WindowTestSettings.h"
#include "trace/Traza.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/main/FormScreenRes.h"
#include "ui/session/FormPreStudyDialog.h"

TEST(QtStartupHooksTest, TheRunLongWindowsAreMadeInTheirOrderAndKept)
{
    writeWindowTestSettings();
    int argc = 1;
    char name[] = "ostreline";
    char* argv[] = {name, nullptr};
    OstrelineApplication application(argc, argv);
    TerminationSignals termination;
    QtStartupHooks hooks(application, *Traza::instancia(), termination);
    hooks.createWindows();
    const RunLongWindows& windows = hooks.windows();
    ASSERT_NE(windows.derivationImage, nullptr);
    ASSERT_NE(windows.screenRes, nullptr);
    ASSERT_NE(windows.preStudyDialog, nullptr);
    QWidget* mainWindow = windows.screenRes->parentWidget();
    ASSERT_NE(mainWindow, nullptr);
    const QObjectList& made = mainWindow->children();
    EXPECT_LT(made.indexOf(windows.derivationImage), made.indexOf(windows.screenRes));
    EXPECT_LT(made.indexOf(windows.screenRes), made.indexOf(windows.preStudyDialog));
    EXPECT_FALSE(windows.derivationImage->isVisible());
    EXPECT_FALSE(windows.preStudyDialog->isVisible());
    delete mainWindow;
}
