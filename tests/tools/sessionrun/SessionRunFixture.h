#pragma once
// What the whole-run tests of session-run share: pieces of the build's
// recording, and a fixture that runs the tool on a new user's data folder
// with a short protocol saved into its protocol table.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/ErgoDevice.h"
#include "devices/ErgoSource.h"
#include "session-run/CommandLine.h"
#include "session-run/TestRun.h"
#include "signal/core/Signal.h"
#include "storage/NewUserDatabase.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "support/ThreadCount.h"
#include "tools/sessionrun/RecordingLeads.h"
#include "tools/sessionrun/ToolRun.h"

// The identify reply and the first frames of the build's recording.
inline std::string recordingStart(int frames)
{
    std::string bytes(1 + static_cast<std::size_t>(frames) * ErgoDevice::kFrameBytes, '\0');
    std::ifstream(builtRecording(), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// How many times text holds part.
inline int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class SessionRunFixture : public NewUserDatabase {
protected:
    // "Corta": rest 45 s, exercise 60 s and recovery 45 s, the last two with a reading.
    void saveShortProtocol()
    {
        TErgoProtocol protocol;
        protocol.setName("Corta");
        protocol.setType(TErgoProtocol::ECG);
        struct Stage {
            int phase;
            double seconds;
            bool takeBP;
        };
        for (const Stage& s :
             {Stage{TErgoProtocolStage::REST, 45, false}, Stage{TErgoProtocolStage::EXERCISE, 60, true},
              Stage{TErgoProtocolStage::RECOVERY, 45, true}}) {
            TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
            stage.setPhase(s.phase);
            stage.setDuration(s.seconds);
            stage.setTakeBP(s.takeBP);
        }
        database_->saveProtocol("Corta", protocol);
    }

    // Unpaced unless the options say otherwise.
    std::vector<std::string> arguments(const std::vector<std::string>& options, const std::string& recording) const
    {
        std::vector<std::string> all = {"--data", home_.path(), "--speed", "0", "--monitor", "2"};
        all.insert(all.end(), options.begin(), options.end());
        all.push_back(recording);
        return all;
    }

    // The tool opens the folder with a database of its own, as another
    // program would: the test's goes first.
    ToolRun run(const std::vector<std::string>& options, const std::string& recording = builtRecording())
    {
        database_ = nullptr;
        return runTool(arguments(options, recording));
    }

    // Through the simulated unit, which unitHook reaches before the test starts.
    ToolRun runOnSimulatedUnit(std::vector<std::string> options, const sessionrun::SimulatedUnitHook& unitHook = {},
                               const std::string& recording = builtRecording())
    {
        options.insert(options.begin(), "--unit-sim");
        database_ = nullptr;
        std::ostringstream out;
        std::ostringstream err;
        sessionrun::RunHooks hooks;
        hooks.unit = unitHook;
        const int status =
            sessionrun::runTest(sessionrun::parseCommandLine(arguments(options, recording)), out, err, hooks);
        return {status, out.str(), err.str()};
    }

    // The frame of frames (looping) at which the saved study's signal starts, when the whole signal is those frames
    // from there; recordedSamples_ becomes the signal's length.
    std::optional<int> savedSignalStart(const std::vector<ErgoSource::DerivedSample>& frames, int studyNumber = 1)
    {
        TVclErgoDatabase database(clock_);
        TErgoStudy* study = database.openStudy(studyNumber);
        if (study == nullptr) return std::nullopt;
        recordedSamples_ = study->getSignal()->getSampleCount();
        return loopStart(*study->getSignal(), frames);
    }

    // A recording of the unit's stream with its first bytes as given.
    std::string recordingFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = home_.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    int recordedSamples_ = 0;
};
