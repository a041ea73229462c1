#pragma once
// The command line of session-run: what to run (a test on a recording or on
// the real unit, or no test and a stored study shown) and the settings of
// the run.

#include <optional>
#include <string>
#include <vector>

namespace sessionrun {

// What the operator does at a recording time.
enum class StageCommand { Next, Recovery, Pause, Resume, End };

struct TimedCommand {
    double seconds = 0;
    StageCommand command = StageCommand::Next;
};

struct PressureReading {
    int systolic = 0;
    int diastolic = 0;
};

enum class Mode { Help, Run, Show };

struct CommandLine {
    Mode mode = Mode::Run;
    std::string recordingPath;  // empty with --usb and --show
    bool unitSimulator = false;
    bool usb = false;
    int speed = 20;  // frames per replay millisecond step; 0 unpaced
    std::string protocol = "Bruce";
    std::vector<TimedCommand> commands;  // in the order given
    std::string dataFolder;              // empty: a new temporary folder
    bool keep = false;
    std::string stCalculation;  // "manual", "auto", or empty to leave the setting as it is
    std::optional<double> weightKg;
    std::optional<int> maxBpm;
    std::optional<int> submaxBpm;
    std::vector<PressureReading> readings;  // in order, for the stages that want one
    std::string controllerType;             // empty: no machine
    std::string port;
    double monitorSeconds = 2;
    bool displayFilters = false;
    std::string beatsOutPath;      // empty: no beat file
    bool stats = false;            // the run's load, largest block and resident size on err
    std::optional<int> showStudy;  // --show N; none for the largest number of the folder
};

// What --help prints: the usage, the recording format and the output format.
std::string usageText();

// Throws Exception "session-run: <what is wrong>" for an unknown option, a
// missing or malformed value, or options that do not go together.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace sessionrun
