#pragma once
// One kind of write that a live test makes to its study (the signal, the
// beats, the averaged beats, the event list, the study's own save). A failed
// write must not stop the test: it is traced every time and shown to the
// operator once, as the translated "Error al grabar el estudio: " followed by
// the failure's text (translated by the caller), and shown again only after the same write has
// succeeded in between. Main thread only; nothing here throws beyond
// allocation.

#include <string>

class IErrorReport;

class StudyWriteReport {
public:
    // The report is not owned and must outlive this one.
    explicit StudyWriteReport(IErrorReport& report) : report_(report) {}

    void succeeded() { failing_ = false; }
    void failed(const std::string& text);
    // The outcome of a write that answers true when it worked.
    void record(bool written, const std::string& failureText);
    bool isFailing() const { return failing_; }

private:
    IErrorReport& report_;
    bool failing_ = false;
};
