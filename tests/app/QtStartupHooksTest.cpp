// Start-up makes the run-long windows after the main window, in their order,
// and keeps them for the windows that show them.

#include "app/QtStartupHooks.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/OstrelineApplication.h"
#include "app/TerminationSignals.h"
#include "study/ErgoStudy.h"
#include "support/TraceInTempFolder.h"
#include "support/WindowTestSettings.h"
#include "trace/Traza.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/main/FormScreenRes.h"
#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneFactory.h"
#include "ui/session/FormPreStudyDialog.h"

namespace qt_startup_hooks_test {

// Calls createWindows directly, without running the message loop, and reads the order of creation
// from the main window's list of children, where Qt appends each new child at the end.
TEST(QtStartupHooksTest, TheRunLongWindowsAreMadeInTheirOrderAndKept)
{
    writeWindowTestSettings();
    int argc = 1;
    char name[] = "ostreline";
    char* argv[] = {name, nullptr};
    OstrelineApplication application(argc, argv);
    TerminationSignals termination;
    // The application and termination are declared before the hooks that take them, so they are
    // destroyed after them.
    QtStartupHooks hooks(application, *Traza::instancia(), termination);
    hooks.createWindows();
    const RunLongWindows& windows = hooks.windows();
    ASSERT_NE(windows.derivationImage, nullptr);
    ASSERT_NE(windows.screenRes, nullptr);
    ASSERT_NE(windows.preStudyDialog, nullptr);
    // The main window is reached as the parent of one of the kept windows.
    QWidget* mainWindow = windows.screenRes->parentWidget();
    ASSERT_NE(mainWindow, nullptr);
    const QObjectList& made = mainWindow->children();
    // Three comparisons chain four windows: derivationImage, screenRes, eventEditor,
    // preStudyDialog.
    EXPECT_LT(made.indexOf(windows.derivationImage), made.indexOf(windows.screenRes));
    EXPECT_LT(made.indexOf(windows.screenRes), made.indexOf(windows.eventEditor));
    EXPECT_LT(made.indexOf(windows.eventEditor), made.indexOf(windows.preStudyDialog));
    EXPECT_FALSE(windows.eventEditor->isVisible());
    EXPECT_FALSE(windows.derivationImage->isVisible());
    EXPECT_FALSE(windows.preStudyDialog->isVisible());
    // The live window gets the run's windows, not windows of its own.
    const SessionWindows live = hooks.sessionWindows();
    EXPECT_EQ(live.derivationImage, windows.derivationImage);
    EXPECT_EQ(live.eventEditor, windows.eventEditor);
    ASSERT_NE(windows.summaryEdit, nullptr);
    EXPECT_EQ(live.summaryEdit, windows.summaryEdit);
    // The review windows get the program's panes, the events pane with the run's editor.
    TErgoStudy study;
    // Each pair is the key asked of the factory and the class name expected back.
    const std::pair<const char*, const char*> panes[] = {{"compressedEcg", "TFrameCompressedECGView"},
                                                         {"events", "TFrameEventView"},
                                                         {"arrhythmia", "TFrameArrhythmiaView"}};
    for (const auto& [key, className] : panes) {
        // The pane gets no parent, so the unique_ptr is its owner and destroys it at the end of
        // the round, while the study it was given still exists.
        std::unique_ptr<TFrameStudyView> pane(reviewPanes().make(key, nullptr, &study));
        // metaObject() is virtual and gives the class of the object really made, although the
        // pointer is to the base TFrameStudyView.
        EXPECT_STREQ(pane->metaObject()->className(), className) << key;
    }
    // Deletes its child windows as well, so the pointers in windows and live must not be used
    // after this. It runs while the application still exists, which widgets need.
    delete mainWindow;
}

}  // namespace qt_startup_hooks_test
