#pragma once
// The averaged beats a stage change stores in the study's averages file: the
// averager's average of every lead, padded with zeros to round(3.8 s × rate)
// samples (the stride of the study's averages table), stage k's window at
// k × stride, where the review looks for it.
//
// The file only grows at its end and keeps the whole frames of a write that
// failed part way. A window that does not reach it whole is therefore kept,
// with every later one, and written again at the next stage change from
// where the file's count says it stopped: a failed window never shifts the
// windows of the stages after it. Each failure is reported through the write
// report. Main thread only.

#include <deque>
#include <vector>

class StudyWriteReport;
class TBeatAverager;
class TSignal;

class StageAverages {
public:
    // None is owned; all must outlive this. The file holds no window yet.
    StageAverages(TSignal& averages, const TBeatAverager& averager, StudyWriteReport& writeReport);

    // Keeps the averager's averages as the next stage's window and writes
    // every kept window into the file, in stage order.
    void add();

private:
    using Window = std::vector<std::vector<double>>;  // stride samples per lead

    Window currentWindow() const;
    // Writes what the file lacks of the stage's window: the leads' first
    // length samples, then zeros up to the stride. Throws the file's Exception.
    void writeWindow(int stage, const std::vector<const double*>& leads, int length);

    TSignal& averages_;
    const TBeatAverager& averager_;
    StudyWriteReport& writeReport_;
    int stride_;
    int firstKeptStage_ = 0;
    // The windows of the stages from firstKeptStage_ on, kept only after a
    // failed write: while every write succeeds, the averager's own averages
    // go to the file without a copy.
    std::deque<Window> kept_;
    std::vector<double> zeros_;  // stride samples, the padding of every lead
};
