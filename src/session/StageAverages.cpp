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
      stride_(static_cast<int>(std::lround(averager.getSampleRate() * TBeatAverager::kWindowSec)))
{
}

StageAverages::Window StageAverages::currentWindow() const
{
    Window window(static_cast<std::size_t>(averages_.getChannelCount()),
                  std::vector<double>(static_cast<std::size_t>(stride_), 0.0));
    for (std::size_t lead = 0; lead < window.size(); ++lead) {
        const VectorPropio average = averager_.getAverage(static_cast<int>(lead));
        std::copy_n(average.getData(), std::min(stride_, average.getCount()), window[lead].begin());
    }
    return window;
}

void StageAverages::add()
{
    kept_.push_back(currentWindow());
    try {
        while (!kept_.empty()) {
            writeFirstKept();
            kept_.pop_front();
            ++firstKeptStage_;
        }
        writeReport_.succeeded();
    } catch (const std::exception& failure) {
        writeReport_.failed(translated("no se pudieron guardar los latidos promediados") + " (" + failure.what() + ")");
    }
}

void StageAverages::writeFirstKept()
{
    const long long windowStart = static_cast<long long>(firstKeptStage_) * stride_;
    const int written = static_cast<int>(std::clamp<long long>(averages_.getSampleCount() - windowStart, 0, stride_));
    if (written == stride_) return;
    std::vector<const double*> channels;
    for (const std::vector<double>& lead : kept_.front())
        channels.push_back(lead.data() + written);
    averages_.appendChannelData(channels.data(), stride_ - written);
}
