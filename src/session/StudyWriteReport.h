#pragma once
// One kind of write that a live test makes to its study (the signal, the
// beats, the averaged beats, the event list, the study's own save). A failed
// write must not stop the test: it is traced every time, as the translated
// "Error al grabar el estudio: " followed by the failure's text (translated
// by the caller). The operator is shown it once per failure run: a full disk
// fails every kind of write at once, and one box says so. A run starts when
// a write fails while no kind of the run was failing, and ends once every
// kind that failed has succeeded again. Main thread only; nothing here throws
// beyond allocation.

#include <string>

class IErrorReport;

// The kinds of write of one live test that are failing now.
class WriteFailureRun {
public:
    // A kind starts failing: true when it starts the run.
    bool join() { return failingKinds_++ == 0; }
    void leave() { --failingKinds_; }

private:
    int failingKinds_ = 0;
};

class StudyWriteReport {
public:
    // Neither is owned; both must outlive this one.
    StudyWriteReport(IErrorReport& report, WriteFailureRun& run) : report_(report), run_(run) {}

    void succeeded();
    void failed(const std::string& text);
    // The outcome of a write that answers true when it worked.
    void record(bool written, const std::string& failureText);
    bool isFailing() const { return failing_; }

private:
    IErrorReport& report_;
    WriteFailureRun& run_;
    bool failing_ = false;
};
