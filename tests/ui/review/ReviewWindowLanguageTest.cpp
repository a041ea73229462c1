// The review window and every pane of it speak the interface's language: each
// text it shows is the catalogue's (or data: numbers, names the study stores),
// in English and in Spanish alike.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/Translator.h"
#include "reports/views/ReportViews.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoStudy.h"
#include "support/ScriptedNotifier.h"
#include "support/ShownTexts.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/review/ConclusionPanes.h"
#include "ui/review/FormPhraseEdit.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameReportView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPaneFixture.h"
#include "ui/review/ReviewPanes.h"

namespace review_window_language_test {

namespace {

const char* const kPanes[] = {"ecg",      "data",   "compressedEcg", "classification", "arrhythmia", "tables",
                              "graphics", "events", "averages",      "conclusion",     "report"};

class ReviewWindowLanguageTest : public ReviewPaneFixture, public ::testing::WithParamInterface<const char*> {
protected:
    ~ReviewWindowLanguageTest() override { applicationTranslator().setLanguage("es"); }

    TFormEventEditor eventEditor{nullptr};
    TFormSummaryEdit summaryEdit;
    ScriptedNotifier notifier;
};

}  // namespace

TEST_P(ReviewWindowLanguageTest, EveryTextOfEveryPaneIsTheCataloguesOrData)
{
    const std::string language = GetParam();
    applicationTranslator().setLanguage(language);
    registerReviewPanes(&eventEditor, &summaryEdit);
    // With the conclusion and report panes the program adds, kept to this window.
    PaneFactory panes = reviewPanes();
    registerReportPanes(panes);
    registerReportViews();
    auto window = std::make_unique<TFormStudy>(nullptr, study, panes);
    window->resize(1600, 1000);
    window->show();
    for (const char* pane : kPanes)
        window->showView(pane);
    // The report pane's own windows, as its commands open them.
    auto* report = window->findChild<TFrameReportView*>();
    ASSERT_NE(report, nullptr);
    report->optionsDialog();
    report->dataEditor();
    report->progressWindow();
    QCoreApplication::processEvents();
    // What the study stores as it was written, in the language of the computer that recorded it: its patient's
    // names, its protocol's, its beat classes' labels and its events' names; and the basic beat types' labels,
    // which the colour tables name (the test installs the Spanish ones).
    std::set<std::string> data = {study->getInfo("patient/surname"), study->getInfo("patient/name"), "Bruce"};
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        data.insert(TBeatClassification::getBasicTypeLabel(type));
    TRawFileBeatClassification& classes = *study->getBeatClassification();
    for (TBeatClass* beatClass = classes.firstClass(); beatClass; beatClass = classes.nextClass())
        data.insert(beatClass->getLabel());
    for (int i = 0; i < study->getEventList()->getCount(); ++i)
        data.insert(study->getEventList()->getEvent(i)->getDescription());
    // The window goes without closing, so the fixture closes the study.
    EXPECT_EQ(uncataloguedTexts(*window, language, data), std::vector<std::string>{});
}

// The conclusion pane makes its phrase dialog only when a phrase is added or edited, so the window's walk never
// meets it.
TEST_P(ReviewWindowLanguageTest, ThePhraseDialogIsTheCataloguesOrData)
{
    EXPECT_EQ(uncataloguedTextsWhenMadeIn(GetParam(), [] { return std::make_unique<TFormPhraseEdit>(nullptr); }),
              std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, ReviewWindowLanguageTest, ::testing::Values("en", "es"));

}  // namespace review_window_language_test
