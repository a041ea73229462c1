#pragma once
// What the tests of a live test's parts put around them: an observer that
// writes down what it hears, a controller that writes down what it is sent
// and refuses the commands a test names, an event list and an averages store
// that keep everything in memory and fail their writes on demand.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devices/controllers/ErgoController.h"
#include "devices/controllers/MachineWorker.h"
#include "platform/Exception.h"
#include "platform/MainThread.h"
#include "platform/NumberText.h"
#include "session/MachineControl.h"
#include "session/ProtocolObserver.h"
#include "signal/core/Signal.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"

class RecordingObserver final : public IProtocolObserver {
public:
    void protocolStart() override { heard.push_back("protocolStart"); }
    void stageChange() override { heard.push_back("stageChange"); }
    void protocolEnd() override { heard.push_back("protocolEnd"); }
    void errorMessage(const char* text) override
    {
        heard.push_back(std::string("error: ") + text);
        errors.push_back(text);
    }

    std::vector<std::string> heard;
    std::vector<std::string> errors;
};

// Writes each command as "start", "speed 5.5", "apply"... into its log,
// refuses those whose name the log's refused set holds and takes the time
// the log gives them. The controller
// belongs to the machine's worker and runs on its thread; the test keeps the
// log and reads it once the machine has settled.
class MachineLog {
public:
    std::vector<std::string> calls() const
    {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    // Writes the call down and takes the command's time; false when the command is refused.
    bool record(const std::string& command, const std::string& call)
    {
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        if (const auto slow = takes.find(command); slow != takes.end()) std::this_thread::sleep_for(slow->second);
        return refused.count(command) == 0;
    }

    // Set before the machine runs.
    std::set<std::string> refused;
    std::map<std::string, std::chrono::milliseconds> takes;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

class RecordingController final : public TErgoController {
public:
    explicit RecordingController(MachineLog& log) : log_(log) {}

    bool check() override { return answer("check"); }
    bool start() override { return answer("start"); }
    bool stop() override { return answer("stop"); }
    bool apply() override { return answer("apply"); }
    bool setParam(const char* name, double value) override
    {
        return answer(name, " " + numbertext::formatDouble(value));
    }

    // A worker that owns a controller writing into log.
    static std::unique_ptr<MachineWorker> worker(MachineLog& log)
    {
        return std::make_unique<MachineWorker>(std::make_unique<RecordingController>(log));
    }

private:
    bool answer(const std::string& name, const std::string& value = "") { return log_.record(name, name + value); }

    MachineLog& log_;
};

// Drains the main thread until the machine has run and reported every command given.
inline void settle(const MachineControl& machine)
{
    mainThread().runPendingUntil([&] { return machine.isSettled(); });
}

class MemoryEventList final : public TErgoEventList {
public:
    int getCount() const override { return static_cast<int>(events_.size()); }
    TErgoEvent* getEvent(int i) const override
    {
        return i >= 0 && i < getCount() ? events_[static_cast<std::size_t>(i)].get() : nullptr;
    }
    TErgoEvent* addEvent() override
    {
        events_.push_back(std::make_unique<TErgoEvent>(getCount(), nullptr));
        return events_.back().get();
    }
    void deleteEvent(int i) override
    {
        if (i >= 0 && i < getCount()) events_.erase(events_.begin() + i);
    }
    bool save() override
    {
        ++saves;
        return !failing;
    }

    int saves = 0;
    bool failing = false;

private:
    std::vector<std::unique_ptr<TErgoEvent>> events_;
};

// Keeps the appended values of every channel; appends throw the file's
// "error writing file" while failing, keeping nothing.
class MemoryAverages final : public TSignal {
public:
    MemoryAverages(int channels, int rateHz) : TSignal(channels, rateHz, 64, 4096), values(channels)
    {
        createChannels<TChannel>();
    }

    int getSample(int channel, int index) override { return static_cast<int>(value(channel, index)); }
    void getSamples(int channel, int start, int count, double* out) override
    {
        for (int k = 0; k < count; ++k)
            out[k] = value(channel, start + k);
    }
    void appendChannelData(const double* const* perChannel, int count) override
    {
        if (failing) throw Exception("error writing file");
        for (std::size_t c = 0; c < values.size(); ++c)
            values[c].insert(values[c].end(), perChannel[c], perChannel[c] + count);
        setCounts(getSampleCount() + count, 0);
    }

    std::vector<std::vector<double>> values;
    bool failing = false;

protected:
    BlockArray loadBlock(int, int) override { return {}; }

private:
    double value(int channel, int index) const
    {
        const auto& v = values[static_cast<std::size_t>(channel)];
        return index >= 0 && index < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(index)] : 0.0;
    }
};
