/*
 * Feeds one stream of beats to a list of analyses, either from a detector's announcements or by
 * walking a beat list. Both routes share start, processBeat and stop, and analyze adds the
 * observer messages around them.
 */
#include "classification/analyses/ErgoAnalyzer.h"

#include "classification/analyses/ErgoAnalysis.h"
#include "classification/classes/BeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/detection/OnlineQRSDetector.h"

namespace {

constexpr int progressEveryBeats = 1000;

}  // namespace

void TErgoAnalyzer::start(TBeatClassification* classification, TOnlineQRSDetector* detector)
{
    detector_ = detector;
    if (detector_ != nullptr) detector_->addObserver(this);
    for (TErgoAnalysis* analysis : analyses_)
        analysis->start(classification);
}

void TErgoAnalyzer::processBeat(const TBeat& beat)
{
    for (TErgoAnalysis* analysis : analyses_)
        analysis->processBeat(beat);
}

void TErgoAnalyzer::beatDetected(TOnlineQRSDetector*, const TBeat& beat)
{
    processBeat(beat);
}

void TErgoAnalyzer::stop()
{
    // Detaching comes first so that no announced beat reaches an analysis already finished.
    if (detector_ != nullptr) detector_->removeObserver(this);
    for (TErgoAnalysis* analysis : analyses_)
        analysis->finish();
}

void TErgoAnalyzer::analyze(TBeatClassification* classification)
{
    const int totalBeats = classification->countBeats("");
    const TBeatList* beats = classification->getBeatList();
    start(classification, nullptr);
    observers_.notify([&](IErgoAnalyzerObserver& observer) { observer.analysisStarted(totalBeats); });

    int processed = 0;
    TBeat beat;
    for (bool read = beats->getFirstBeat(beat); read; read = beats->getNextBeat(beat.getId(), beat)) {
        // The beat is skipped only after it was read, so the loop step still has its id to
        // continue from.
        if (!beat.isValid()) continue;
        processBeat(beat);
        ++processed;
        // 2500 valid beats give messages at 1000 and 2000; the remaining 500 get none of their
        // own.
        if (processed % progressEveryBeats == 0) {
            observers_.notify([&](IErgoAnalyzerObserver& observer) { observer.analysisProgress(processed); });
        }
    }

    stop();
    observers_.notify([](IErgoAnalyzerObserver& observer) { observer.analysisFinished(); });
}
