#include "qrs-eval/RecordEvaluation.h"

#include <filesystem>

#include "wfdb/AnnotationFile.h"

namespace qrseval {

RecordResult evaluateRecord(const std::string& recordPath, const LiveOptions& options)
{
    const wfdb::Record record = wfdb::readRecord(recordPath);
    const std::vector<wfdb::Annotation> annotations = wfdb::readAnnotations(recordPath + ".atr");
    const double rate = record.header.samplingFrequencyHz;
    const double recordEndSec = static_cast<double>(record.length()) / rate;

    EvaluationWindow window;
    window.fromSec = kLearningSec;
    std::vector<double> referenceSec;
    bool inFlutter = false;
    for (const wfdb::Annotation& annotation : annotations) {
        const double t = static_cast<double>(annotation.sample) / rate;
        if (annotation.code == wfdb::kFlutterStart && !inFlutter) {
            window.excludedSec.emplace_back(t, recordEndSec);
            inFlutter = true;
        } else if (annotation.code == wfdb::kFlutterEnd && inFlutter) {
            window.excludedSec.back().second = t;
            inFlutter = false;
        } else if (wfdb::isBeatAnnotation(annotation.code)) {
            referenceSec.push_back(t);
        }
    }

    const LiveRun run = runLive(unitLeads(record), options);
    window.toSec = run.processedSec - kTailMarginSec;

    RecordResult result;
    result.name = std::filesystem::path(recordPath).filename().string();
    result.endSec = window.toSec;
    std::vector<double> allSec;
    for (const DetectedBeat& beat : run.beats) {
        allSec.push_back(beat.fiducialSec);
        if (beat.valid) result.validBeatsSec.push_back(beat.fiducialSec);
    }
    result.validBeats = matchBeats(referenceSec, result.validBeatsSec, window);
    result.allBeats = matchBeats(referenceSec, allSec, window);
    return result;
}

}  // namespace qrseval
