/*
 * Reads a record's annotations into reference beats and excluded spans, runs the signals through
 * the live chain and scores the outcome twice, with the valid beats and with all of them. The
 * window is completed in steps: exclusions come from the annotations, the start is fixed, and the
 * end is known only after the run.
 */
#include "qrs-eval/RecordEvaluation.h"

#include <filesystem>

#include "wfdb/AnnotationFile.h"

namespace qrseval {

ReferenceBeats readReferenceBeats(const std::string& annotationPath, double rateHz, double recordEndSec)
{
    ReferenceBeats reference;
    bool inFlutter = false;
    for (const wfdb::Annotation& annotation : wfdb::readAnnotations(annotationPath)) {
        const double t = static_cast<double>(annotation.sample) / rateHz;
        if (annotation.code == wfdb::kFlutterStart && !inFlutter) {
            // Closed provisionally at the record's end, which stands if no end mark follows;
            // otherwise the mark overwrites it.
            reference.window.excludedSec.emplace_back(t, recordEndSec);
            inFlutter = true;
        } else if (annotation.code == wfdb::kFlutterEnd && inFlutter) {
            reference.window.excludedSec.back().second = t;
            inFlutter = false;
        } else if (wfdb::isBeatAnnotation(annotation.code)) {
            // Beats inside a flutter episode are kept too; the window leaves them out when
            // counting.
            reference.beatSec.push_back(t);
            reference.beatCode.push_back(annotation.code);
        }
    }
    return reference;
}

RecordResult evaluateRecord(const std::string& recordPath, const LiveOptions& options)
{
    const wfdb::Record record = wfdb::readRecord(recordPath);
    const double rate = record.header.samplingFrequencyHz;
    ReferenceBeats reference =
        readReferenceBeats(recordPath + ".atr", rate, static_cast<double>(record.length()) / rate);
    EvaluationWindow& window = reference.window;
    window.fromSec = kLearningSec;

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
    result.validBeats = matchBeats(reference.beatSec, result.validBeatsSec, window);
    // Paired afresh, because a discarded beat may lie nearer to a reference and take it from a
    // valid one.
    result.allBeats = matchBeats(reference.beatSec, allSec, window);
    return result;
}

}  // namespace qrseval
