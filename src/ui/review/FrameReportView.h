#pragma once
// The report pane of the review window: the study's report (the stress-test
// report, or the ECG report for an "ECG" study) prepared in bounded steps with
// the progress window counting its pages, then shown in the preview; from
// there it is zoomed and paged, printed, saved as PDF, e-mailed with the PDF
// attached, its data and options edited, its display filters switched and its
// institution heading chosen. While a preparation runs the commands that
// need its pages or change its input wait for its end; a new update starts
// it again. The report data are edited through the study's edits, which tell
// the review window to prepare the report again.

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "reports/layer/ReportFormat.h"
#include "reports/stress/ReportProgress.h"
#include "ui/common/BusyCursor.h"
#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class FlowLayout;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class ReportDefinition;
class ReportPreparation;
class ReportPreview;
class TFormEcgReport;
class TFormErgoReport;
class TFormReportDataEditor;
class TFormReportOptions;
class TFormReportProgress;
class Translator;
struct PreparedReport;

class TFrameReportView : public TFrameStudyView, public IReportPane, public IReportProgress {
    Q_OBJECT

public:
    TFrameReportView(QWidget* owner, TErgoStudy* study);
    ~TFrameReportView() override;

    void initView() override;
    void updateView() override;

    void setSelectedBeat(int beatId) override;
    void savePdf() override;
    void print() override;
    void setEcgAmplitude(double mmPerMv) override { ecgAmplitude_ = mmPerMv; }

    // True while a preparation runs.
    bool isPreparing() const { return preparation_ != nullptr; }
    const PreparedReport& preparedReport() const;
    int selectedBeat() const { return selectedBeat_; }
    // The pane's own windows, made on first use.
    TFormReportProgress& progressWindow();
    TFormReportOptions& optionsDialog();
    TFormReportDataEditor& dataEditor();

    // The holders' progress and warnings; the warnings are shown once the preparation has ended.
    void progressStart(int page) override;
    void progressPage(int page) override;
    void progressStop() override;
    void warning(const QString& text) override;

    QAction *ActionOnePage, *ActionPageWidth, *ActionZoomOriginal, *ActionTwoPages, *ActionZoomIn, *ActionZoomOut;
    QAction *ActionFirst, *ActionLast, *ActionPrev, *ActionNext;
    QAction *ActionPrint, *ActionSave, *ActionEdit, *ActionOptions, *ActionHeading, *ActionSelect, *ActionUpdate,
        *ActionCard;
    QAction *ActionFilterLineNotch, *ActionFilterLowPass, *ActionFilterBaseline;
    QToolButton *tbUpdate, *tbCard, *sbSimpleReport, *ToolButton17, *ToolButton20, *ToolButton21, *ToolButton23;
    QComboBox* cbHeadings;
    QLabel* lbPages;
    ReportPreview* frxPreview1;
    QMenu* PopupMenu1;

    // The report definition last readied: the stress-test holder's or the ECG holder's.
    ReportDefinition* currentReport = nullptr;
    std::unique_ptr<TFormErgoReport> ergoReport;
    std::unique_ptr<TFormEcgReport> ecgReport;

protected:
    void writeCommandsChanged() override;

private:
    FlowLayout* buildToolBar();
    void buildPopupMenu();
    // hint: "short|long", the tip and the status text.
    QAction* action(const char* name, const char* caption, const char* hint = nullptr);
    QToolButton* button(QAction* bound, const char* name);

    // The report readied for the study and its preparation started; throws what setStudy throws.
    void readyErgoReport();
    void readyEcgReport();
    void startPreparation(ReportDefinition& definition, const Translator& translator, const ReportFormat& format);
    void prepareStep();
    void endPreparation();
    // Runs command now, or once the running preparation has ended.
    void whenPrepared(std::function<void()> command);
    // The guard of the preparation's failures, with the texts of the report being prepared.
    bool guarded(const std::function<void()>& body);

    // "<surname> <name> - Informe Zozodazavu", safe as a file name: the saved report's name and the print job's.
    std::string reportName() const;
    void showPageNumber();
    void zoomBy(bool in);
    void filterExecute(QAction* filter, const char* key);
    void ActionHeadingExecute();
    void ActionEditExecute();
    void ActionOptionsExecute();
    void ToolButton23Click();
    void updateFilterChecks();
    void FrameEnter();
    void FrameExit();

    int selectedBeat_ = -1;
    double ecgAmplitude_ = 10;
    bool ecgBranch_ = false;
    QAction* popupSeparator2_ = nullptr;

    std::unique_ptr<ReportPreparation> preparation_;
    std::optional<BusyCursor> busy_;
    QTimer* stepTimer_;
    std::vector<std::function<void()>> waiting_;
    QStringList warnings_;

    QPointer<TFormReportProgress> progress_;
    QPointer<TFormReportOptions> options_;
    QPointer<TFormReportDataEditor> dataEditor_;
};
