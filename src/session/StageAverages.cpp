/*
 * Appends one fixed-length window of averaged beats per stage and resumes after a failed write.
 * add() first drains the queue of kept windows, then writes the averager's current averages
 * straight from their own memory; on an exception it copies them to the end of the queue instead.
 * firstKeptStage_ is the stage of the queue's front, or of the next window when the queue is
 * empty, so it advances only after a whole window is written.
 */
#include "session/StageAverages.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/Translator.h"
#include "session/StudyWriteReport.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/Signal.h"

StageAverages::StageAverages(TSignal& averages, const TBeatAverager& averager, StudyWriteReport& writeReport)
    : averages_(averages),
      averager_(averager),
      writeReport_(writeReport),
      stride_(static_cast<int>(std::lround(averager.getSampleRate() * TBeatAverager::kWindowSec))),
      zeros_(static_cast<std::size_t>(stride_), 0.0)
{
}

StageAverages::Window StageAverages::currentWindow() const
{
    Window window(static_cast<std::size_t>(averages_.getChannelCount()),
                  std::vector<double>(static_cast<std::size_t>(stride_), 0.0));
    for (std::size_t lead = 0; lead < window.size(); ++lead) {
        const VectorPropio& average = averager_.getAverage(static_cast<int>(lead));
        // A shorter average leaves the zeros set above as its padding.
        std::copy_n(average.getData(), std::min(stride_, average.getCount()), window[lead].begin());
    }
    return window;
}

void StageAverages::add()
{
    try {
        // The loop's step runs only after writeWindow() returns, so a throw leaves the window at
        // the front under the same stage number.
        for (; !kept_.empty(); kept_.pop_front(), ++firstKeptStage_) {
            std::vector<const double*> leads;
            for (const std::vector<double>& lead : kept_.front())
                leads.push_back(lead.data());
            writeWindow(firstKeptStage_, leads, stride_);
        }
        std::vector<const double*> leads;
        int length = stride_;
        for (int lead = 0; lead < averages_.getChannelCount(); ++lead) {
            const VectorPropio& average = averager_.getAverage(lead);
            leads.push_back(average.getData());
            length = std::min(length, average.getCount());
        }
        writeWindow(firstKeptStage_, leads, length);
        ++firstKeptStage_;
        writeReport_.succeeded();
    } catch (const std::exception& failure) {
        // Whichever write threw, the current window is the newest, so it goes last.
        kept_.push_back(currentWindow());
        writeReport_.failed(translated("no se pudieron guardar los latidos promediados") + " (" + failure.what() + ")");
    }
}

void StageAverages::writeWindow(int stage, const std::vector<const double*>& leads, int length)
{
    const long long windowStart = static_cast<long long>(stage) * stride_;
    // With a stride of 3800, stage 2 starts at 7600; a file of 8000 samples already holds 400 of
    // its window, so each lead resumes at its sample 400.
    const int written = static_cast<int>(std::clamp<long long>(averages_.getSampleCount() - windowStart, 0, stride_));
    std::vector<const double*> channels;
    if (written < length) {
        for (const double* lead : leads)
            channels.push_back(lead + written);
        averages_.appendChannelData(channels.data(), length - written);
    }
    // The earlier write may have stopped within the zeros: with length 3000 and 3200 samples
    // written, 600 zeros remain.
    const int padding = stride_ - std::max(written, length);
    if (padding <= 0) return;
    channels.assign(leads.size(), zeros_.data());
    averages_.appendChannelData(channels.data(), padding);
}
