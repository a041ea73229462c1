#pragma once
// A live window opened over a new study and a scripted recording held at a
// chosen sample, with its controls found by name.

#include <QTest>
#include <QToolButton>

#include "LiveFixture.h"
#include "devices/controllers/MachineWorker.h"
#include "displays/LinearEcgDisplay.h"
#include "displays/SignalMonitorDisplay.h"
#include "ui/session/FormSession.h"
#include "ui/session/SessionMonitorsPanel.h"

namespace live {

class SessionWindowFixture : public LiveFixture {
protected:
    TFormSession& open(TErgoStudy* study = nullptr, const TErgoProtocol& protocol = protocolOf(0),
                       const ScriptedSource::Recording& recording = flatRecording(10), int holdAt = 1000,
                       int length = 0)
    {
        window = nullptr;  // a window open before stops its driver before its source goes
        source = std::make_unique<ScriptedSource>(recording, kStep, length);
        source->holdAt(holdAt);
        window = std::make_unique<TFormSession>(
            nullptr, source.get(), study ? study : newStudy(), protocol, std::move(machine),
            SessionWindows{derivationImage, [this] { return screen; }, eventEditor, stripPrinter, summaryEdit});
        return *window;
    }

    ~SessionWindowFixture() override { window = nullptr; }

    template <class T>
    T* child(const char* name) const
    {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QToolButton* tool(const char* name) const { return child<QToolButton>(name); }
    TSignalMonitorDisplay* monitor(int i) const
    {
        return child<TSignalMonitorDisplay>(i == 1 ? "ecgDisplay1" : "ecgDisplay2");
    }
    SessionMonitorsPanel* monitors() const { return child<SessionMonitorsPanel>("panelMonitor"); }
    TLinearEcgDisplay* strip() const { return child<TLinearEcgDisplay>("ecgDisplay0"); }
    void click(const char* name) const { QTest::mouseClick(tool(name), Qt::LeftButton); }

    QSize screen{1280, 1024};
    TFormDerivationImage* derivationImage = nullptr;
    TFormEventEditor* eventEditor = nullptr;
    StripReportPrinter* stripPrinter = nullptr;
    TFormSummaryEdit* summaryEdit = nullptr;
    // The treadmill or ergometer the next window drives; none for manual operation.
    std::unique_ptr<MachineWorker> machine;
    std::unique_ptr<ScriptedSource> source;
    std::unique_ptr<TFormSession> window;
};

}  // namespace live
