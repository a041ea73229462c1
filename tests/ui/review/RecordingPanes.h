/*
 * Lets a test drive the review window without the real panes and then read back, in order, what
 * the window asked of them. recordingPanes() fills a factory whose entries make a pane when the
 * window asks for it, and the panes append to the same log, each line starting with the pane's
 * key. Questions such as selectedBeatId() are not logged; they answer from public fields that the
 * test sets. The log is held by reference and written to even when a pane is deleted, so it must
 * outlive both the factory and the panes.
 */
#pragma once
// Panes that write every operation the review window calls into one shared
// log ("ecg showBeat 3"), with picks the test sets, for each kind of pane.

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/PaneOperations.h"

using PaneLog = std::vector<std::string>;

class RecordingPane : public TFrameStudyView {
public:
    RecordingPane(const std::string& key, PaneLog& log, QWidget* owner, TErgoStudy* study)
        : TFrameStudyView(owner, study), key(key), log(log)
    {
    }
    // The key is still alive here, since members are destroyed after the destructor's body, so a
    // test can see which pane went and when.
    ~RecordingPane() override { record("deleted"); }
    void updateView() override { record("updateView"); }
    void initView() override { record("initView"); }
    // Can be const because the log is only referred to: adding to it does not change the pane.
    void record(const std::string& call) const { log.push_back(key + " " + call); }

    const std::string key;
    PaneLog& log;
};

class EcgPane : public RecordingPane, public IEcgPane {
public:
    using RecordingPane::RecordingPane;
    int selectedBeatId() const override { return picked; }
    // Leaves picked as it was: the selection changes only when the test sets it, not in answer to
    // the window's calls.
    void showBeat(int id) override { record("showBeat " + std::to_string(id)); }
    void centerTime(double t, double span) override { record("centerTime " + text(t) + " " + text(span)); }
    void showTime(double t, double span) override { record("showTime " + text(t) + " " + text(span)); }
    void showStretch(double from, double to) override { record("showStretch " + text(from) + " " + text(to)); }
    double stripStartTime() const override { return stripStart; }
    // The strip is always 10 long: a stripStart of 20 gives an end of 30.
    double stripEndTime() const override { return stripStart + 10; }
    void setHighlight(double from, double to) override { record("setHighlight " + text(from) + " " + text(to)); }
    double amplitude() const override { return amplitudeMm; }
    static std::string text(double v)
    {
        char buffer[32];
        // "%g" drops trailing zeros and keeps six significant digits, so 10.0 is logged as "10"
        // and 0.5 as "0.5", where std::to_string would give "10.000000". Expected log lines must
        // be written in this form.
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }

    // No beat picked until the test sets an id.
    int picked = -1;
    double stripStart = 0;
    double amplitudeMm = 10;
};

class DataPane : public RecordingPane, public IDataPane {
public:
    using RecordingPane::RecordingPane;
    void setBeat(int id) override { record("setBeat " + std::to_string(id)); }
};

class ReportPane : public RecordingPane, public IReportPane {
public:
    using RecordingPane::RecordingPane;
    void setSelectedBeat(int id) override { record("setSelectedBeat " + std::to_string(id)); }
    // Like print(), only logged: no file is written and nothing is printed.
    void savePdf() override { record("savePdf"); }
    void print() override { record("print"); }
    void setEcgAmplitude(double mmPerMv) override { record("setEcgAmplitude " + EcgPane::text(mmPerMv)); }
};

// Serves two keys, "compressedEcg" and "classification", so it carries the interfaces of both; the
// key at the start of a log line tells them apart.
class BeatPickPane : public RecordingPane, public IBeatPickPane, public IClassificationPane {
public:
    using RecordingPane::RecordingPane;
    int selectedBeatId() const override { return picked; }
    void selectBeat(int id) override { record("selectBeat " + std::to_string(id)); }
    int picked = -1;
};

class EventPane : public RecordingPane, public IEventPane {
public:
    using RecordingPane::RecordingPane;
    int selectedEventIndex() const override { return picked; }
    void rebuildCheckBoxes(int offset) override { record("rebuildCheckBoxes " + std::to_string(offset)); }
    // Kept and not logged, so that a test can call it and check the stretch the window reports.
    // Until the window has given one it is empty, and calling it would throw
    // std::bad_function_call.
    void setShownStretch(std::function<std::pair<double, double>()> given) override { stretch = std::move(given); }
    // An index into the events, so the default picks the first one, unlike the beat panes, which
    // start with none.
    int picked = 0;
    std::function<std::pair<double, double>()> stretch;
};

class ArrhythmiaPane : public RecordingPane, public IArrhythmiaPane {
public:
    using RecordingPane::RecordingPane;
    double episodeStart() const override { return start; }
    double episodeEnd() const override { return end; }
    double start = 0;
    double end = 0;
};

// Registered for both "tables" and "graphics", so live-mode and refresh calls can be logged under
// either key.
class TimePane : public RecordingPane, public ITimePickPane, public ITablePane {
public:
    using RecordingPane::RecordingPane;
    double selectedTime() const override { return days; }
    void setLiveSession(bool live) override { record(live ? "setLiveSession true" : "setLiveSession false"); }
    void refresh() override { record("refresh"); }
    double days = 0;
};

class ConclusionPane : public RecordingPane, public IConclusionPane {
public:
    using RecordingPane::RecordingPane;
    void leave() override { record("leave"); }
    void savePhrases() override
    {
        // Logged before the throw, so a failed save still shows in the log as having been asked
        // for.
        record("savePhrases");
        if (failToSave) throw std::runtime_error("no se pudieron guardar las frases");
    }
    bool failToSave = false;
};

template <typename Pane>
void addRecordingPane(PaneFactory& factory, const std::string& key, PaneLog& log)
{
    // The key is copied, because the caller's string may be a temporary that is gone when the pane
    // is made; the log is captured by reference, so that the panes share one. Pane needs the
    // constructor inherited from RecordingPane, with its arguments in this order.
    factory.add(key, [key, &log](QWidget* owner, TErgoStudy* study) { return new Pane(key, log, owner, study); });
}

// Every pane of the review window as a recording one; "averages" stays a plain pane.
inline PaneFactory recordingPanes(PaneLog& log)
{
    PaneFactory factory;
    addRecordingPane<EcgPane>(factory, "ecg", log);
    addRecordingPane<DataPane>(factory, "data", log);
    addRecordingPane<BeatPickPane>(factory, "compressedEcg", log);
    addRecordingPane<BeatPickPane>(factory, "classification", log);
    addRecordingPane<ArrhythmiaPane>(factory, "arrhythmia", log);
    addRecordingPane<TimePane>(factory, "tables", log);
    addRecordingPane<TimePane>(factory, "graphics", log);
    addRecordingPane<EventPane>(factory, "events", log);
    addRecordingPane<ConclusionPane>(factory, "conclusion", log);
    addRecordingPane<ReportPane>(factory, "report", log);
    return factory;
}
