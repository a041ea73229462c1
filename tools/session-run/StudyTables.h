#pragma once
// What session-run prints of a stored study, in the C locale, fields
// separated by tabs (the layout is the one --help describes):
//   study=<n> folder=<path> protocol=<name> type=<...> mode=<...> st=<...>
//   (st_setting=<...> for a stored study: the data folder's setting today)
//   [start_frame=<recording frame at the test's start>, after a test on a recording]
//   the stage table (a header line, then one line per stage of the study's
//   protocol copy), the blood-pressure readings (a header line, then one line
//   per reading), the maxima and predicted rates, and last the counts
//   STAGES= BEATS=<valid>/<all> EVENTS= PULSES= RECORDED=<seconds>, and
//   END=<how the test ended> after a test.
// The beat table: a header line, then one line per valid beat of the beat
// list: its R wave's time (rWaveTime), its heart rate and the ST level of
// each lead from the study's trends, a value the trends lack left empty.
//
// The study must have its signal, beat list and event list attached, as an
// opened study has.

#include <optional>
#include <ostream>
#include <string>

class TBeat;
class TErgoStudy;

namespace sessionrun {

// "TREADMILL", "ERGOMETER", "ECG" or "GENERIC" for a protocol type; "?" for another.
const char* typeName(int type);

// "manual" or "auto", as the setting "process/STCalc" chooses the measurement.
std::string stCalculationName(const std::string& setting);

// What a test just run adds: the recording frame it started at (a replay's) and its END= word.
struct RunOutcome {
    std::optional<long long> startFrame;
    std::string end;
};

// run: none for a stored study.
void printStudy(std::ostream& out, TErgoStudy& study, const std::string& dataFolder, const std::string& stCalculation,
                const std::optional<RunOutcome>& run = std::nullopt);

// The R wave of the first lead, on which the averager aligns the beat; the
// detector's fiducial point when it has none, the beat's window start when
// it has neither (a beat not made by the detector). Seconds from the
// recording's start.
double rWaveTime(const TBeat& beat);

void printBeats(std::ostream& out, TErgoStudy& study);

}  // namespace sessionrun
