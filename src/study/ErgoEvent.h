#pragma once
// One study event: a span of the recording to find again or print (a stage's
// end, a moment marked during the test, a span chosen in the review). Owned
// by its event list; not copied.

#include <string>

class TSignal;

class TErgoEvent {
public:
    // A new event starts at 0 s, lasts 0 s, has no description and is shown
    // in the report. The signal is not owned.
    TErgoEvent(int index, TSignal* signal) : index_(index), signal_(signal) {}
    TErgoEvent(const TErgoEvent&) = delete;
    TErgoEvent& operator=(const TErgoEvent&) = delete;

    // The event's position in its list when it was created; deleting an
    // earlier event does not change it.
    int getIndex() const { return index_; }
    TSignal* getSignal() const { return signal_; }
    // Seconds from the start of the recording.
    double getPosition() const { return position_; }
    void setPosition(double seconds) { position_ = seconds; }
    double getDuration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    const char* getDescription() const { return description_.c_str(); }
    // Keeps a copy; null is the empty text.
    void setDescription(const char* text) { description_ = text != nullptr ? text : ""; }
    bool getShowReport() const { return showReport_; }
    void setShowReport(bool show) { showReport_ = show; }

private:
    int index_;
    TSignal* signal_;
    double position_ = 0.0;
    double duration_ = 0.0;
    std::string description_;
    bool showReport_ = true;
};
