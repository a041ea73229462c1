#pragma once
// A live window over 150 s of a beating 13-lead recording, with a recording
// beep, a fixed clock, the print seam's fake and the one event editor, and the
// operator's ways of playing the stream to a moment and typing into the
// window.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

#include "SessionWindowFixture.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "platform/Beep.h"
#include "platform/LocalClock.h"
#include "session/ErgoManager.h"
#include "session/ErgoManagerObserver.h"
#include "signal/beats/Beat.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/session/FrameSetBloodPressure.h"
#include "ui/session/StripReportPrinter.h"

namespace live {

// 150 s at 100 bpm, 13 leads.
inline const ScriptedSource::Recording& beating()
{
    static const ScriptedSource::Recording leads = [] {
        ecgsynth::SynthOptions options;
        options.seed = 42;
        options.course = ecgsynth::RateCourse::constant(100, 150);
        return ScriptedSource::fromInterleaved(ecgsynth::EcgSynthesizer::synthesize(options).leads);
    }();
    return leads;
}

class RecordingPrinter final : public StripReportPrinter {
public:
    void print(const StripPrint& strip) override
    {
        prints.push_back(strip);
        if (duringPrint) std::exchange(duringPrint, nullptr)();
    }
    std::vector<StripPrint> prints;
    // The operator's input while the print runs, as a failing printer's message box lets it through.
    std::function<void()> duringPrint;
};

// The manager's last beat, as the window heard it.
class LastBeat final : public IErgoManagerObserver {
public:
    void newData() override {}
    void newBeat(const TBeat& beat) override
    {
        id = beat.getId();
        end = beat.getTime() + beat.getDuration();
        rate = beat.getBeatValue(TBeat::heartRateValue);
        ++count;
    }
    void protocolStart() override {}
    void stageChange() override {}
    void protocolEnd() override {}
    void errorMessage(const char*) override {}

    int id = -1;
    double end = 0;
    double rate = 0;
    int count = 0;
};

// A treadmill stage at that speed and half as much incline.
inline TErgoProtocolStage& addStage(TErgoProtocol& protocol, int phase, double seconds, bool takeBP, bool print,
                                    double speed)
{
    TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
    stage.setPhase(phase);
    stage.setDuration(seconds);
    stage.setTakeBP(takeBP);
    stage.setPrintStage(print);
    stage.setParameter("speed", speed, "km/h");
    stage.setParameter("incline", speed / 2, "%");
    return stage;
}

class LiveTestFixture : public SessionWindowFixture {
protected:
    LiveTestFixture()
    {
        setBeeper(&beeps);
        setLocalClock(&clock);
        stripPrinter = &printer;
        eventEditor = &editor;
    }
    ~LiveTestFixture() override
    {
        window = nullptr;
        setLocalClock(nullptr);
        setBeeper(nullptr);
    }

    // Opens the window over the beating recording, shown and active, with the monitoring manager waiting.
    // A length plays it over and over up to that many samples.
    void openShown(const TErgoProtocol& protocol, TErgoStudy* study = nullptr, int length = 0)
    {
        open(study ? study : newStudy(), protocol, beating(), 1000, length);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(source->runUntilWaiting());
    }
    // Plays up to the recording's sample, then waits there.
    void playTo(int sample)
    {
        source->holdAt(sample);
        ASSERT_TRUE(source->runUntilWaiting());
    }
    // Recording seconds counted from the protocol's start.
    void playToTestTime(double seconds)
    {
        playTo(window->getManager()->getRecordingStartSample() + static_cast<int>(seconds * kRateHz));
    }
    // A key as the operator types it into the window, active again after a modal dialog.
    void press(Qt::Key key)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key);
    }
    QString labelText(const char* name) const { return child<QLabel>(name)->text(); }
    TFrameSetBloodPressure* pane() const { return window->findChild<TFrameSetBloodPressure*>(); }
    void typeReading(const char* systolic, const char* diastolic, const char* comment)
    {
        TFrameSetBloodPressure* p = pane();
        QTest::keyClicks(p->edPAS, systolic);
        QTest::keyClicks(p->edPAD, diastolic);
        QTest::keyClicks(p->edComment, comment);
        QTest::keyClick(p->edComment, Qt::Key_Return);
    }

    RecordingBeeper beeps;
    SettableLocalClock clock{LocalTime{2026, 12, 13, 10, 20, 30}};
    RecordingPrinter printer;
    TFormEventEditor editor{nullptr};
};

}  // namespace live
