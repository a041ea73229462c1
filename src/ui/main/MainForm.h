#pragma once
// The program's frame window: the review windows of the open studies live in
// its workspace; its menus, actions and button bar start every command; its
// start page shows while no review window is active. It creates the run's
// database and deletes it when it is destroyed, after every review window
// has closed its study.

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/common/ScreenSize.h"
#include "ui/main/NewTest.h"

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QProgressBar;
class BackgroundJob;
class BusyCursor;
class ProtocolFrame;
class ReviewWindow;
class TClassificatorProgress;
class TAboutBox;
class TErgoDatabase;
class TErgoStudy;
class TFormControllerConfig;
class TFormControllerTest;
class TFormDerivationImage;
class TFormEventEditor;
class TFormFilterConfig;
class TFormImport;
class TFormInstitutionDataConfig;
class TFormLanguageConfig;
class TFormOpenStudy;
class TFormPreStudyDialog;
class TFormProtocolEdit;
class TFormProtocolStageEdit;
class TFormSTCalcConfig;
class TFormScreenRes;
class TFormSourceConfig;
class TFormStudyData;
class TFormStudyOrganizer;
class TFormSummaryEdit;
class ProtocolFrame;
class TFormWorkingUnitsConfig;
class TFrameHome;
class Updater;

// The run-long windows that start-up makes after the main window; the main
// window shows them and never deletes them.
struct RunLongWindows {
    TAboutBox* aboutBox = nullptr;
    TFormDerivationImage* derivationImage = nullptr;
    TFormPreStudyDialog* preStudyDialog = nullptr;
    TFormControllerConfig* controllerConfig = nullptr;
    TFormFilterConfig* filterConfig = nullptr;
    TFormLanguageConfig* languageConfig = nullptr;
    TFormSourceConfig* sourceConfig = nullptr;
    TFormSTCalcConfig* stCalcConfig = nullptr;
    TFormWorkingUnitsConfig* workingUnitsConfig = nullptr;
    TFormInstitutionDataConfig* institutionDataConfig = nullptr;
    TFormScreenRes* screenRes = nullptr;
    TFormEventEditor* eventEditor = nullptr;
    TFormSummaryEdit* summaryEdit = nullptr;
    TFormControllerTest* controllerTest = nullptr;
    TFormImport* import = nullptr;
    TFormOpenStudy* openStudy = nullptr;
    TFormStudyOrganizer* organizer = nullptr;
    TFormStudyData* studyData = nullptr;
    // The one stage editor, shown by both hosts of the protocol editor.
    TFormProtocolStageEdit* protocolStageEdit = nullptr;
    TFormProtocolEdit* protocolEdit = nullptr;
    // Makes the protocol editor the study data dialog hosts on its protocol page, with the run's stage editor.
    std::function<ProtocolFrame*(QWidget* parent)> protocolFrameMaker;
};

// What the main window is given by start-up, and what tests replace.
struct MainFormServices {
    const RunLongWindows* windows = nullptr;
    Updater* updater = nullptr;  // none: "Buscar Actualizaciones" does nothing
    ScreenSizeSource screenSize = primaryScreenSize;
    // The folder of the help files' "locale" folder: the executable's.
    std::string programFolder;
    // Opens a document with the desktop's program for it; false when it could not.
    std::function<bool(const std::string& path)> openDocument;
    // Builds the review window of an open study; it throws when it cannot.
    std::function<ReviewWindow*(TErgoStudy* study)> makeReviewWindow;
    // The new test's chain, live window and classification; the real ones where left empty (a live window
    // without the run-long windows it shows, but for the lead placement).
    NewTestSeams newTest;
};

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // Throws Exception when the database cannot be made (no usable data folder).
    explicit TMainForm(MainFormServices services);
    ~TMainForm() override;

    // The analyses of the study run again, under the busy cursor.
    void updateAnalysisResults(TErgoStudy* study);
    // A maximised review window of the open study; when it cannot be built the
    // study is closed and the failure goes to the caller.
    void openStudyWindow(TErgoStudy* study);
    // The study's recorded beats classified on a worker thread (clustered when classifiesAfterTest), the progress
    // panel in front and the busy cursor on meanwhile, the main window's commands and review windows refused.
    // done gets what the classification threw (none when it worked) on the GUI thread, once the panel is hidden
    // and the cursor restored. Nothing else touches the study meanwhile.
    void classifyBeats(TErgoStudy* study, std::function<void(std::exception_ptr failure)> done);
    // A new test or its classification is under way: commands wait, a close request is held.
    bool isBusy() const { return newTest_ != nullptr; }

    // Ends the run (a termination signal, an exception nothing handled):
    // every review window closes, a study that cannot be written being
    // traced rather than keeping its window open, then this window closes.
    void closeForGood();

    QAction* action(const QString& name) const;
    ReviewWindow* activeReviewWindow() const;
    // The home page painted at once, before a step that holds the GUI thread (a new test's unit identification).
    void repaintHome();
    // The manual of the language in use.
    std::string helpFile() const;

    // Whether the classification after a new test clusters the beats, as chosen for that test.
    void setClassifyAfterTest(bool cluster) { classifyAfterTest_ = cluster; }
    bool classifiesAfterTest() const { return classifyAfterTest_; }

    bool shown = false;
    QMdiArea* workspace;
    TFrameHome* FrameHome;
    QFrame* panelClassificationProgress;
    QLabel* lbClassificationStage;
    QProgressBar* progressClassification;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool classifyAfterTest_ = false;
    struct CommandEntry;
    void createActions();
    void createMenus();
    void createButtonBar();
    void FormCreate();
    void applyLanguage(const std::string& language);
    // The menu keys of the language's conventions.
    void applyMenuKeys(const std::string& language);
    void FormShow();
    QAction* addCommand(const CommandEntry& command);
    void runMainCommand(const CommandEntry& command);
    void toggleView(const std::string& key);
    void reportCommand(const std::string& command);
    void FileNewExecute();
    void newTestEnded();
    void classificationEnded(std::exception_ptr failure);
    void FileOpenExecute();
    void FileOrganizerExecute();
    void FileCopyAndLoadExecute();
    void FileSaveReportExecute();
    void FilePrintReportExecute();
    void closeActiveReviewWindow();
    void FileExitExecute();
    void checkUpdates();
    void ConfigControllerExecute();
    void ConfigInstitutionDataExecute();
    void HelpAboutExecute();
    void ConfigColorCodeExecute();
    void ConfigFilterExecute();
    void ConfigRecordingSourceExecute();
    void ConfigSTCalcExecute();
    void ConfigProtocolsExecute();
    void ConfigWorkingUnitsExecute();
    void ConfigLanguageExecute();
    void editReferenceTable(const QAction* item);
    void StudyDataExecute();
    void RiskFactorExecute();
    // The study data dialog in edit mode over the active study, on its data or its risk page.
    void editStudyData(bool riskPage);
    void HelpContentsExecute();
    void tileHorizontally();
    void updateActions();
    void updateHomePage();
    void watchReviewWindow(ReviewWindow* window);
    void queueResultsRefresh();
    void refreshResults();

    MainFormServices services_;
    std::unique_ptr<TErgoDatabase> database_;
    std::string language_;
    std::map<QString, QAction*> actions_;
    std::map<QString, std::string> viewKeys_;  // view action name -> view key
    int runningCommands_ = 0;
    bool refreshQueued_ = false;
    bool closingForGood_ = false;
    std::unique_ptr<NewTest> newTest_;
    bool closeHeld_ = false;
    std::unique_ptr<TClassificatorProgress> classificationProgress_;
    std::unique_ptr<BusyCursor> classificationCursor_;
    std::unique_ptr<BackgroundJob> classification_;
    std::function<void(std::exception_ptr)> classificationDone_;
};
