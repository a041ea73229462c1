// synth-ecg: a synthetic ECG with known truth, written as a WFDB record (the
// 13 leads in format 16, beat annotations, a truth file per beat and lead)
// and as the acquisition unit's byte stream. Run without arguments for usage.

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ecgsynth/TruthFile.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "synth-ecg/CommandLine.h"
#include "wfdb/AnnotationFile.h"
#include "wfdb/RecordWriter.h"

using namespace ecgsynth;

namespace {

// The switch has no default label, so a compiler that checks enum switches can point at a BeatType
// without a case. The return after it serves values outside the enumerators.
int annotationCodeOf(BeatType type)
{
    switch (type) {
        case BeatType::Normal:
            return wfdb::kNormal;
        case BeatType::Ventricular:
            return wfdb::kPrematureVentricular;
        case BeatType::Supraventricular:
            return wfdb::kSupraventricularPremature;
        case BeatType::Paced:
            return wfdb::kPaced;
    }
    return wfdb::kUnclassifiable;
}

void writeRecord(const synthecg::CommandLine& line, const SyntheticEcg& ecg)
{
    // "ecgs/run1" puts the files into ecgs under the name run1; a bare "run1" has no parent path
    // and goes to the current folder.
    const std::filesystem::path path(line.recordPath);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    const std::string name = path.filename().string();

    std::vector<wfdb::SignalToWrite> signals(kLeadCount);
    // Turns the recording, which is read by sample and lead, into one sample vector per lead. The
    // casts rely on Lead being numbered from 0 to kLeadCount - 1.
    for (int lead = 0; lead < kLeadCount; ++lead) {
        wfdb::SignalToWrite& signal = signals[static_cast<std::size_t>(lead)];
        signal.description = leadName(static_cast<Lead>(lead));
        // kCountUv is in microvolts per count, so a count of 2.5 uV, for example, would give a
        // gain of 400.
        signal.gain = 1000.0 / kCountUv;  // counts per mV
        signal.samples.reserve(static_cast<std::size_t>(ecg.sampleCount));
        for (std::int64_t n = 0; n < ecg.sampleCount; ++n)
            signal.samples.push_back(ecg.lead(n, static_cast<Lead>(lead)));
    }
    wfdb::writeRecord(folder, name, ecg.sampleRateHz, signals,
                      {"synthetic ECG, seed " + numbertext::formatInt(static_cast<std::int64_t>(line.options.seed))});

    std::vector<wfdb::Annotation> annotations;
    for (const BeatTruth& beat : ecg.beats) {
        wfdb::Annotation annotation;
        annotation.sample = beat.sample;
        annotation.code = annotationCodeOf(beat.type);
        annotations.push_back(annotation);
    }
    const std::string base = (std::filesystem::path(folder) / name).string();
    wfdb::writeAnnotations(base + ".atr", annotations);

    std::ostringstream truth;
    TruthFile::write(truth, ecg.sampleRateHz, ecg.beats);
    writeFileAtomically(base + ".truth", truth.str());
}

void writeFrames(const synthecg::CommandLine& line, const SyntheticEcg& ecg)
{
    writeFileAtomically(line.framesPath, ecg.unitStream(static_cast<std::uint8_t>(line.deviceId)));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A call without arguments is an error, with the usage on stderr and status 2. --help is a
    // request, with stdout and status 0, and is recognised only as the first argument.
    if (arguments.empty() || arguments.front() == "--help") {
        std::fputs(synthecg::kUsage, arguments.empty() ? stderr : stdout);
        return arguments.empty() ? 2 : 0;
    }
    // Parsing and synthesis finish before the first file is written, so a wrong option leaves
    // nothing behind. When the frame file fails, the record is already in place.
    try {
        const synthecg::CommandLine line = synthecg::parseCommandLine(arguments);
        const SyntheticEcg ecg = synthecg::synthesize(line);
        if (!line.recordPath.empty()) writeRecord(line, ecg);
        if (!line.framesPath.empty()) writeFrames(line, ecg);
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
