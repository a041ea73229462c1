#pragma once
// What each pane offers the review window: the window's routing and its
// commands call only these. A pane implements the one of its kind next to
// TFrameStudyView; a pane that has not landed yet offers none, and the
// routing then passes it by.

#include <functional>
#include <utility>

class IDataPane {
public:
    virtual void setBeat(int beatId) = 0;

protected:
    ~IDataPane() = default;
};

class IReportPane {
public:
    virtual void setSelectedBeat(int beatId) = 0;
    virtual void savePdf() = 0;
    virtual void print() = 0;
    // The ECG pane's amplitude in millimetres per millivolt, which the report's event strips take.
    virtual void setEcgAmplitude(double mmPerMv) = 0;

protected:
    ~IReportPane() = default;
};

// The ECG pane and its strip display.
class IEcgPane {
public:
    virtual int selectedBeatId() const = 0;
    virtual void showBeat(int beatId) = 0;
    // spanSec 0 keeps the shown span.
    virtual void centerTime(double timeSec, double spanSec) = 0;
    virtual void showTime(double timeSec, double spanSec) = 0;
    // A stretch to read from its onset: the onset a quarter of the shown span from the strip's left edge, less when
    // the stretch would not fit, and at the edge when it is longer than the strip. The span stays.
    virtual void showStretch(double fromSec, double toSec) = 0;
    // The strip's first shown second, and the second where it ends.
    virtual double stripStartTime() const = 0;
    virtual double stripEndTime() const = 0;
    virtual void setHighlight(double fromSec, double toSec) = 0;
    // The strip's amplitude, in millimetres per millivolt.
    virtual double amplitude() const = 0;

protected:
    ~IEcgPane() = default;
};

// The panes whose pick is a beat: the compressed ECG and the classification.
class IBeatPickPane {
public:
    virtual int selectedBeatId() const = 0;

protected:
    ~IBeatPickPane() = default;
};

class IClassificationPane {
public:
    virtual void selectBeat(int beatId) = 0;

protected:
    ~IClassificationPane() = default;
};

class IEventPane {
public:
    // The row of the study's event list the operator picked.
    virtual int selectedEventIndex() const = 0;
    virtual void rebuildCheckBoxes(int offset) = 0;
    // Where a new event starts and ends at first: the stretch of the recording the window shows, in seconds.
    virtual void setShownStretch(std::function<std::pair<double, double>()> stretch) = 0;

protected:
    ~IEventPane() = default;
};

class IArrhythmiaPane {
public:
    virtual double episodeStart() const = 0;
    virtual double episodeEnd() const = 0;

protected:
    ~IArrhythmiaPane() = default;
};

// The graphics and tables panes: a picked time, in days.
class ITimePickPane {
public:
    virtual double selectedTime() const = 0;

protected:
    ~ITimePickPane() = default;
};

class ITablePane {
public:
    virtual void setLiveSession(bool live) = 0;
    virtual void refresh() = 0;

protected:
    ~ITablePane() = default;
};

class IConclusionPane {
public:
    // Called before the window closes: a conclusion changed and not saved is offered for saving.
    virtual void leave() = 0;
    virtual void savePhrases() = 0;

protected:
    ~IConclusionPane() = default;
};
