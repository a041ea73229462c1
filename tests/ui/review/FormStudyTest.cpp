// The review window over the classified study of a short synthetic test, opened
// through the real database, with panes that record what the window asks of
// them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QSplitter>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/analyses/ErgoAnalysis.h"
#include "classification/analyses/EventList.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "sample-studies/FixtureStudy.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/FileTestSupport.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "support/ReviewStudy.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "trace/Traza.h"
#include "ui/review/FormStudy.h"
#include "ui/review/RecordingPanes.h"

namespace form_study_test {

namespace {

// Reading order for visibleViews: expected lists follow the order of these keys, not the order in
// which panes were shown. After showing "tables", the list reads "ecg", "data", "tables".
const char* const kKeys[] = {"ecg",      "data",   "compressedEcg", "classification", "arrhythmia", "tables",
                             "graphics", "events", "averages",      "conclusion",     "report"};

// Gives each test its own database, an open study and a shown window whose recording panes write
// their calls to log. Members are destroyed in reverse order, so log, declared first, outlives the
// factory that writes to it. TearDown deletes the window while the database still exists, because
// closing the window also closes the study there.
class FormStudyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeWindowTestSettings();
        installBasicTypeLabels();
        database = std::make_unique<TVclErgoDatabase>();
        // The global points at this test's database. TearDown resets it, as the database is freed
        // with the fixture.
        ergoDatabase = database.get();
        study = openFixtureStudy(*database);
        studyId = study->getId();
        window = new TFormStudy(nullptr, study, panes);
        // An accepted close schedules the window's deletion, and the QPointer turns null once that
        // happens. The tests tell a finished close from a refused one this way.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(1000, 800);
        window->show();
        // Building and showing the window already makes the panes log calls, so the log starts
        // empty here and a test sees only what it caused itself.
        log.clear();
    }

    void TearDown() override
    {
        // A test may have closed the window already, and the QPointer is then null.
        if (window) window->close();
        // No event loop runs between tests, so the deferred deletion has to be delivered by hand,
        // before the database goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ergoDatabase = nullptr;
    }

    template <typename Pane>
    Pane& pane(const char* key)
    {
        // The key and the type must match what the factory makes: EcgPane for "ecg", for instance,
        // and BeatPickPane for both "compressedEcg" and "classification".
        return *dynamic_cast<Pane*>(window->getView(key));
    }

    // The time of the study's beat, in seconds.
    double beatTime(int index) const
    {
        TBeat beat;
        EXPECT_TRUE(study->getBeatList()->getBeat(index, beat)) << index;
        return beat.getTime();
    }

    PaneLog log;
    PaneFactory panes = recordingPanes(log);
    std::unique_ptr<TVclErgoDatabase> database;
    TErgoStudy* study = nullptr;
    int studyId = 0;
    QPointer<TFormStudy> window;
};

// The refreshes among the calls logged, in order.
PaneLog refreshes(const PaneLog& log)
{
    // Showing a pane also logs calls such as "report initView". Only entries ending in "
    // updateView" are kept, so a test can compare redraws alone.
    PaneLog refreshed;
    std::copy_if(log.begin(), log.end(), std::back_inserter(refreshed),
                 [](const std::string& call) { return call.ends_with(" updateView"); });
    return refreshed;
}

std::vector<std::string> visibleViews(const TFormStudy& window)
{
    std::vector<std::string> visible;
    for (const char* key : kKeys)
        if (window.isViewVisible(key)) visible.push_back(key);
    return visible;
}

}  // namespace

TEST_F(FormStudyTest, TheStudyUnderReviewIsAClassifiedAndAnalysedMinuteOfExercise)
{
    EXPECT_EQ(study->getSignal()->getChannelCount(), 13);
    // Accepts any length from 60 to 70 seconds.
    EXPECT_NEAR(study->getSignal()->getDuration(), 65, 5);
    EXPECT_EQ(study->getProtocol()->getStageCount(), 3);
    EXPECT_GT(study->getEventList()->getCount(), 0);
    EXPECT_STREQ(study->getInfo("patient/surname"), "Peña");

    // Every beat is in a labelled class, the early ones apart from the normal ones, and the analyses ran: the
    // exercise rate passed the tachycardia limit.
    TRawFileBeatClassification& classes = *study->getBeatClassification();
    // Classes that share a type collapse into one entry, so a size above one means that some class
    // has a type other than the normal one, code 0.
    std::set<int> types;
    for (TBeatClass* beatClass = classes.firstClass(); beatClass; beatClass = classes.nextClass())
        types.insert(TBeatClassification::getTypeCode(beatClass->getLabel().c_str()));
    EXPECT_TRUE(types.contains(0)) << "normal classes";
    EXPECT_GT(types.size(), 1u) << "classes of early beats";
    EXPECT_FALSE(types.contains(-1)) << "every class labelled";
    EXPECT_EQ(classes.getUnclassifiedClass()->getBeatCount(), 0);
    const auto* tachycardias = dynamic_cast<TEventList*>(study->getAnalysis("ARRHYTHMIA")->getResult("TACHY_EVENTS"));
    // Fatal, because the next check dereferences the pointer. It is null if the result is missing
    // or is not an event list.
    ASSERT_NE(tachycardias, nullptr);
    EXPECT_GT(tachycardias->getCount(), 0);
    EXPECT_FALSE(study->needsAnalysis());
}

TEST_F(FormStudyTest, ANewWindowShowsTheEcgOverTheWholeHeightWithTheBeatDataAtItsRight)
{
    EXPECT_EQ(visibleViews(*window), (std::vector<std::string>{"ecg", "data"}));
    EXPECT_EQ(window->panelECG->height(), window->splitterECG->height());
    EXPECT_EQ(window->panelData->width(), 176);
    EXPECT_GT(window->panelData->geometry().left(), window->panelECG->geometry().left());
    // Zero while the ECG has never been docked below a middle pane. The docking test shows it
    // becoming half the splitter's height.
    EXPECT_EQ(window->ecgPanelHeight, 0);
    EXPECT_EQ(window->getView("averages")->metaObject()->className(), std::string("TFrameStudyView"))
        << "a pane that has not landed is a plain one";
    // Writes a picture only when the environment variable names a folder. No check depends on it.
    if (const char* folder = std::getenv("OSTRELINE_SCREENSHOT_DIR"))
        window->grab().save(QString(folder) + "/review-window.png");

    // The second window over the same study gets its own log and factory, so the calls made during
    // its construction are seen and do not mix with those of the fixture's window.
    PaneLog created;
    PaneFactory factory = recordingPanes(created);
    TFormStudy second(nullptr, study, factory);
    EXPECT_EQ(created, (PaneLog{"tables setLiveSession false", "tables refresh"}));
    second.hide();
}

TEST_F(FormStudyTest, AnUnknownKeyHasNoPaneAndLeavesTheViewsIntact)
{
    EXPECT_EQ(window->getView("nada"), nullptr);
    // Hiding an unknown key must be harmless too; the list checked below still has both opening
    // views.
    window->hideView("nada");
    window->showView("tables");
    EXPECT_EQ(visibleViews(*window), (std::vector<std::string>{"ecg", "data", "tables"}));
    EXPECT_EQ(window->getView("nada"), nullptr);
}

TEST_F(FormStudyTest, AViewIsRedrawnByItsKeyAndAKeyWithoutAPaneRedrawsNothing)
{
    // Three requests give two redraws: "nada" has no pane and adds no entry.
    for (const char* key : {"ecg", "compressedEcg", "nada"})
        window->updateView(key);
    EXPECT_EQ(refreshes(log), (PaneLog{"ecg updateView", "compressedEcg updateView"}));
}

TEST_F(FormStudyTest, AMiddlePaneDocksTheEcgAtHalfHeightAndTheDraggedHeightComesBack)
{
    // Taken before docking, since the expected height is half of the whole splitter, rounded down
    // by the integer division.
    const int height = window->splitterECG->height();
    window->showView("tables");
    EXPECT_EQ(visibleViews(*window), (std::vector<std::string>{"ecg", "data", "tables"}));
    EXPECT_EQ(window->ecgPanelHeight, height / 2);
    EXPECT_GE(window->panelECG->height(), 250);
    // One pixel of tolerance, because the splitter shares out its space between the panels and the
    // handle.
    EXPECT_NEAR(window->panelECG->height(), height / 2, 1);

    // setSizes does not emit splitterMoved, so the signal is sent by hand as a drag would send it.
    // The middle pane is on top and the ECG below, which makes the second size, 300, the height to
    // remember.
    window->splitterECG->setSizes({height - 300, 300});
    emit window->splitterECG->splitterMoved(height - 300, 1);
    EXPECT_EQ(window->ecgPanelHeight, 300);
    window->hideView("tables");
    EXPECT_EQ(visibleViews(*window), (std::vector<std::string>{"ecg", "data"}));
    // Hiding the middle pane gave the ECG the whole height, yet the remembered 300 was kept and
    // applies to a different middle pane as well.
    window->showView("graphics");
    EXPECT_EQ(window->panelECG->height(), 300) << "the dragged height comes back";
    window->showView("events");
    EXPECT_EQ(visibleViews(*window), (std::vector<std::string>{"ecg", "data", "events"}))
        << "one middle pane at a time";
}

// A new event proposes the stretch the ECG strip shows.
TEST_F(FormStudyTest, TheEventsPaneIsGivenTheStretchTheStripShows)
{
    pane<EcgPane>("ecg").stripStart = 12.5;
    // The window hands the pane a callable rather than a fixed pair, so the stretch is worked out
    // when it is called. From a strip start of 12.5 it ends 10 seconds later, at 22.5.
    const auto& stretch = pane<EventPane>("events").stretch;
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch(), (std::pair{12.5, 22.5}));
}

TEST_F(FormStudyTest, TheReportStoresTheStripStartInTheCLocaleAndHidesTheOtherPanels)
{
    // Both the Qt default and the C library's numeric locale are switched to Spanish, which writes
    // a decimal comma. The stored option must still have a point, whichever of the two the
    // formatting might use.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "es_ES.UTF-8");
    pane<EcgPane>("ecg").stripStart = 12.5;
    pane<EcgPane>("ecg").amplitudeMm = 20;
    // Another middle pane is shown first, so the report has to replace it as well as hide the ECG
    // and the data.
    window->showView("conclusion");
    log.clear();
    window->showView("report");
    // Both settings belong to the whole process, so they are put back before the checks and do not
    // reach other tests.
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);

    EXPECT_STREQ(study->getReportData()->getOption("ecgStripStartTime"), "12.50");
    EXPECT_EQ(visibleViews(*window), (std::vector<std::string>{"report"}));
    // Order matters here: the report receives the strip's amplitude before it is initialised and
    // redrawn.
    EXPECT_EQ(log, (PaneLog{"report setEcgAmplitude 20", "report initView", "report updateView",
                            "events rebuildCheckBoxes 0"}));

    // Hiding the report brings back the ECG alone; the data panel that was visible at the start
    // stays hidden.
    window->hideView("report");
    EXPECT_EQ(visibleViews(*window), (std::vector<std::string>{"ecg"}));
    EXPECT_EQ(window->panelECG->height(), window->splitterECG->height()) << "the ECG fills the window again";
}

TEST_F(FormStudyTest, HidingTheEcgRebuildsTheEventCheckBoxesWhileTheEventsShow)
{
    window->hideView("ecg");
    EXPECT_TRUE(log.empty()) << "the events pane is hidden";
    window->showView("events");
    // Showing the events pane logs calls of its own, which are dropped so that only the effect of
    // hiding the ECG remains.
    log.clear();
    window->hideView("ecg");
    EXPECT_EQ(log, PaneLog{"events rebuildCheckBoxes 0"});
    log.clear();
    window->showView("ecg");
    EXPECT_EQ(log, PaneLog{"events rebuildCheckBoxes 0"});
}

TEST_F(FormStudyTest, EachPickIsRoutedToThePanesThatFollowIt)
{
    const int last = study->getBeatList()->getCount() - 1;
    // Fatal, because beats 40 and 41 are read next and must exist.
    ASSERT_GT(last, 60) << "a minute of beats";
    // A time halfway between two beats shows which one a picked time selects: the following beat,
    // 41, and not beat 40.
    const double between = (beatTime(40) + beatTime(41)) / 2;
    // Five seconds past the last beat there is no following beat. The selection then falls back to
    // the last one, and the strip is moved with showTime instead of centerTime.
    const double afterLast = beatTime(last) + 5;
    // The event runs from 10 to 14 seconds. Picking it must centre the strip on its middle, 10 + 4
    // / 2 = 12, and highlight the whole span.
    TErgoEvent* event = study->getEventList()->addEvent();
    event->setPosition(10);
    event->setDuration(4);
    pane<EventPane>("events").picked = study->getEventList()->getCount() - 1;
    pane<EcgPane>("ecg").picked = 2;
    pane<BeatPickPane>("compressedEcg").picked = 1;
    pane<BeatPickPane>("classification").picked = 0;
    pane<ArrhythmiaPane>("arrhythmia").start = 20;
    pane<ArrhythmiaPane>("arrhythmia").end = 30;
    // These panes give their time in days and the ECG takes seconds, hence the division by the
    // 86400 seconds of a day.
    pane<TimePane>("graphics").days = between / 86400;
    pane<TimePane>("tables").days = afterLast / 86400;

    // One case: the pane that emits, the signal as a pointer to member, and the complete list of
    // calls expected from the other panes, in order.
    struct Route {
        const char* key;
        void (TFrameStudyView::*signal)();
        PaneLog calls;
    };
    const Route routes[] = {
        {"ecg", &TFrameStudyView::selectBeat, {"data setBeat 2", "report setSelectedBeat 2"}},
        {"ecg", &TFrameStudyView::addEvent, {"events updateView"}},
        {"compressedEcg", &TFrameStudyView::selectBeat, {"ecg showBeat 1"}},
        {"classification", &TFrameStudyView::selectBeat, {"ecg showBeat 0"}},
        {"events", &TFrameStudyView::selectEvent, {"ecg centerTime 12 0", "ecg setHighlight 10 14"}},
        {"arrhythmia", &TFrameStudyView::selectEvent, {"ecg showStretch 20 30", "ecg setHighlight 20 30"}},
        {"graphics",
         &TFrameStudyView::selectTime,
         {"ecg centerTime " + EcgPane::text(between) + " 0", "ecg showBeat 41"}},
        {"tables",
         &TFrameStudyView::selectTime,
         {"ecg showTime " + EcgPane::text(afterLast) + " 0", "ecg showBeat " + std::to_string(last)}},
        {"tables", &TFrameStudyView::stageEdit, {"graphics updateView"}},
        {"ecg", &TFrameStudyView::dblClickBeat, {"events rebuildCheckBoxes 0", "classification selectBeat 2"}},
        {"ecg", &TFrameStudyView::pacemakerChanged, {"compressedEcg updateView"}},
    };
    for (const Route& route : routes) {
        // Cleared for each route, so that calls left by the previous one cannot satisfy or spoil
        // the comparison.
        log.clear();
        // Qt's emit expands to nothing, so this is a plain call through the member pointer on the
        // pane that the key names.
        emit(window->getView(route.key)->*route.signal)();
        EXPECT_EQ(log, route.calls) << route.key;
    }
    EXPECT_TRUE(window->isViewVisible("classification")) << "a double click shows the classification";
}

TEST_F(FormStudyTest, APickedTimeWithNoBeatsShowsNone)
{
    // The log is declared before the window that uses it, so it is still there when the window and
    // its panes are destroyed at the end of the test.
    PaneLog calls;
    PaneFactory factory = recordingPanes(calls);
    TErgoStudy* empty = createReviewStudy(*database);
    ASSERT_NE(empty, nullptr);
    TFormStudy beatless(nullptr, empty, factory);
    // One day is 86400 seconds. With no beats the strip is still centred on that time, but no
    // showBeat call may follow.
    dynamic_cast<TimePane&>(*beatless.getView("graphics")).days = 1.0;
    calls.clear();
    emit beatless.getView("graphics")->selectTime();
    EXPECT_EQ(calls, PaneLog{"ecg centerTime 86400 0"});
}

TEST_F(FormStudyTest, TheStudysNotificationsRefreshTheirPanesInOrder)
{
    QSignalSpy beats(window.data(), &ReviewWindow::studyBeatsChanged);
    QSignalSpy results(window.data(), &ReviewWindow::studyResultsChanged);
    // A changed beat redraws at once only the panes in sight. The classification and the
    // compressed ECG are hidden, so their redraw waits until each is shown, further down.
    study->reclassifyBeat(0, "Normal");
    EXPECT_EQ(log, (PaneLog{"ecg updateView", "data updateView"})) << "the panes in sight";
    EXPECT_EQ(beats.count(), 1);
    log.clear();
    window->showView("classification");
    window->showView("compressedEcg");
    EXPECT_EQ(refreshes(log), (PaneLog{"classification updateView", "compressedEcg updateView"}))
        << "each when it is shown";
    log.clear();
    // Unlike a changed beat, new results redraw the arrhythmia pane straight away, although this
    // test never shows it.
    study->analyze(nullptr);
    EXPECT_EQ(log, PaneLog{"arrhythmia updateView"});
    EXPECT_EQ(results.count(), 1);
}

TEST_F(FormStudyTest, ClosingLeavesTheConclusionSavesThePhrasesDeletesThePanesAndClosesTheStudy)
{
    // Collects trace lines from its construction on, so it has to exist before the close begins.
    TraceLines trace;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The conclusion is left and its phrases are saved while its pane still exists; only then are
    // the panes deleted, in alphabetical order of their keys. "averages" is absent because its
    // pane is a plain one that records nothing.
    EXPECT_EQ(log, (PaneLog{"conclusion leave", "conclusion savePhrases", "arrhythmia deleted",
                            "classification deleted", "compressedEcg deleted", "conclusion deleted", "data deleted",
                            "ecg deleted", "events deleted", "graphics deleted", "report deleted", "tables deleted"}));
    EXPECT_TRUE(trace.has("Estudio cerrado Id: " + std::to_string(studyId)));
    EXPECT_EQ(trace.texts().back(), "Saliendo de TFormStudy::FormClose");
    EXPECT_FALSE(database->isStudyOpen(studyId));
    // The id saved in SetUp is used from here on, because the study pointer belongs to a study
    // that has been closed.
    TErgoStudy* again = database->openStudy(studyId);
    ASSERT_NE(again, nullptr) << "the study opens again";
    database->closeStudy(again);
}

// Each edit refreshes the panes in sight that show what it changed, the report among them, and the rest when
// they are next shown, once.
TEST_F(FormStudyTest, AnEditRefreshesThePanesInSightThatShowItAndTheOthersWhenShown)
{
    window->showView("report");
    log.clear();
    // An empty string is the answer of an edit that succeeded; the same holds for the edits in the
    // loop below.
    EXPECT_EQ(window->getEdits().edit(StudyAspect::StudyData, [&] { study->setInfo("patient/weight", "82"); }), "");
    EXPECT_EQ(log, PaneLog{"report updateView"});
    log.clear();
    window->hideView("report");
    window->showView("compressedEcg");
    // Both were hidden behind the report when the weight changed, so each catches up once on being
    // shown.
    EXPECT_EQ(refreshes(log), (PaneLog{"ecg updateView", "compressedEcg updateView"}));
    log.clear();
    window->showView("report");
    // Showing the report always redraws it once. A second entry would mean that the edit it had
    // already answered while visible was still pending.
    EXPECT_EQ(std::count(log.begin(), log.end(), "report updateView"), 1) << "no refresh of its own edit left";

    const struct {
        StudyAspect aspect;
        PaneLog refreshed;
    } cases[] = {
        {StudyAspect::Conclusion, {"report updateView"}},
        {StudyAspect::ReportData, {"report updateView"}},
        {StudyAspect::Stages, {"report updateView"}},
        {StudyAspect::Events, {"report updateView"}},
    };
    for (const auto& c : cases) {
        log.clear();
        // The edit changes nothing: the aspect passed in decides which panes are redrawn, not a
        // comparison of the data.
        EXPECT_EQ(window->getEdits().edit(c.aspect, [] {}), "");
        EXPECT_EQ(log, c.refreshed) << static_cast<int>(c.aspect);
    }
    log.clear();
    window->showView("tables");
    window->showView("events");
    // Several edits were made while these two panes were hidden, yet each is redrawn a single
    // time.
    EXPECT_EQ(refreshes(log), (PaneLog{"tables updateView", "events updateView"}));
}

// A pane that fails at the close does not keep the study from being written and closed.
TEST_F(FormStudyTest, AStepOfTheCloseThatThrowsIsTracedAndTheStudyIsStillClosed)
{
    // Makes savePhrases throw during the close. The trace must then name the failed step and carry
    // the text of the exception.
    pane<ConclusionPane>("conclusion").failToSave = true;
    TraceLines trace;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(database->isStudyOpen(studyId));
    EXPECT_TRUE(trace.has("Error al cerrar la ventana del estudio (savePhrases): no se pudieron guardar las frases"));
}

// Edits that cannot be written at the close are not lost: the user is told
// why and the window stays open with its study, so space can be freed and the
// window closed again. When the run ends, the failure is traced instead.
TEST_F(FormStudyTest, AStudyThatCannotBeWrittenAtTheCloseKeepsItsWindowOpenUntilItCanBe)
{
    const std::string trace = Traza::instancia()->nombreArchivo();
    // Room for the trace to grow; the event file needs more.
    const std::uintmax_t limit = std::filesystem::file_size(trace) + (256u << 10);
    const int events = study->getEventList()->getCount();
    // The limit is at least 256 KiB, so there are at least 262144 / 80 = 3276 events. Their file
    // outgrows the limit as long as each takes more than 80 bytes, of which the description alone
    // gives about 45.
    const int added = static_cast<int>(limit / 80);
    for (int i = 0; i < added; ++i)
        study->getEventList()->addEvent()->setDescription("Extrasístole ventricular aislada del registro");
    // The file is named by the study id padded with zeros to eight digits, so id 7 would give
    // "00000007.events".
    const std::string eventFile =
        database->getDataFolder() + "/" + QString::asprintf("%08d", studyId).toStdString() + ".events";
    const std::string told = "No se pudieron guardar los cambios del estudio: No se pudo guardar el archivo '" +
                             eventFile + "': Archivo demasiado grande" +
                             "\nEl estudio sigue abierto con todos sus cambios.";
    TraceLines traced;
    // Each refusal leaves the user on the pane they were on: the middle one, the ECG below it or over the window.
    for (const char* shown : {"events", "report", ""}) {
        SCOPED_TRACE(shown);
        // The empty string stands for no middle pane. It has to come after "report", because
        // hiding the report left by the previous round is what leaves the ECG over the window.
        if (*shown == '\0')
            window->hideView("report");
        else
            window->showView(shown);
        // Recorded before the close, to be compared with the panels found after the refusal.
        const std::vector<bool> panels = {window->panelView->isVisible(), window->panelECG->isVisible(),
                                          window->panelData->isVisible()};
        {
            ScriptedNotifier boxes({ExpectedBox(told)});
            // The limit applies to the whole process, so it is in force only around the close;
            // otherwise unrelated writes could fail as well.
            setFileSizeLimit(limit);
            window->close();
            setFileSizeLimit(RLIM_INFINITY);
        }
        // Would delete the window if the close had been accepted, which is what gives the null
        // check below its meaning.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(database->isStudyOpen(studyId));
        EXPECT_NE(window->getView("ecg"), nullptr) << "the panes are made again";
        EXPECT_EQ((std::vector<bool>{window->panelView->isVisible(), window->panelECG->isVisible(),
                                     window->panelData->isVisible()}),
                  panels);
        // For the empty string neither pane may be visible. The string_view makes the comparison
        // one of text and not of pointers.
        for (const char* key : {"events", "report"})
            EXPECT_EQ(window->isViewVisible(key), std::string_view(key) == shown) << key;
    }
    EXPECT_EQ(study->getEventList()->getCount(), events + added);
    EXPECT_FALSE(traced.has("Estudio cerrado Id: " + std::to_string(studyId)));

    // The run ends: traced, and the window goes; the study stays open in the database with its edits.
    window->endWithTheRun();
    setFileSizeLimit(limit);
    window->close();
    setFileSizeLimit(RLIM_INFINITY);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(database->isStudyOpen(studyId));
    // The trace keeps the text's first line on the line it starts.
    EXPECT_TRUE(traced.has("No se pudo guardar el estudio " + std::to_string(studyId) +
                           " al cerrarlo: " + told.substr(0, told.find('\n'))));

    // The limit is lifted, so this close can write the file. The study is then opened again to
    // count the events that were really stored, not those in memory.
    ASSERT_TRUE(database->closeStudy(study));
    TErgoStudy* again = database->openStudy(studyId);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getEventList()->getCount(), events + added);
    database->closeStudy(again);
}

TEST_F(FormStudyTest, OperationsAndHandlersTraceTheirEntryAndExit)
{
    // Each collector in this test is made just before the action it watches and holds only the
    // lines from then on, which allows exact comparisons.
    TraceLines trace;
    window->showView("tables");
    EXPECT_EQ(trace.texts(),
              (std::vector<std::string>{"Entrando a TFormStudy::showView", "Saliendo de TFormStudy::showView"}));
    TFrameStudyView* tables = window->getView("tables");
    TraceLines routed;
    // The signal comes from the pane, so the two lines also show that it is connected to the
    // window's handler.
    emit tables->stageEdit();
    EXPECT_EQ(routed.texts(), (std::vector<std::string>{"Entrando a TFormStudy::tableStageEdit",
                                                        "Saliendo de TFormStudy::tableStageEdit"}));
    TraceLines made;
    // A default-constructed factory is enough to build a window; no recording panes are needed for
    // its trace.
    PaneFactory plain;
    TFormStudy other(nullptr, study, plain);
    EXPECT_EQ(made.texts().front(), "Entrando a TFormStudy::TFormStudy (con parametros)");
    EXPECT_TRUE(made.has("Entrando a TFormStudy::FormCreate"));
}

}  // namespace form_study_test
