#pragma once
// Runs any number of analyses side by side over one recording's beats: off
// line over the valid beats of a classification's beat list (analyze), or on
// line as an observer of a running QRS detector (start with the detector,
// then every announced beat, then stop). The analyses and observers are the
// caller's and must outlive the run; the same one added twice runs twice.
// Nothing here throws beyond allocation. Main thread only; one run per analyzer.

#include <vector>

#include "classification/analyses/ErgoAnalyzerObserver.h"
#include "platform/ObserverList.h"
#include "signal/detection/OnlineQRSDetectorObserver.h"

class TBeatClassification;
class TErgoAnalysis;

class TErgoAnalyzer : public IOnlineQRSDetectorObserver {
public:
    TErgoAnalyzer() = default;
    virtual ~TErgoAnalyzer() = default;
    TErgoAnalyzer(const TErgoAnalyzer&) = delete;
    TErgoAnalyzer& operator=(const TErgoAnalyzer&) = delete;

    void addAnalysis(TErgoAnalysis* analysis) { analyses_.push_back(analysis); }
    void addObserver(IErgoAnalyzerObserver* observer) { observers_.add(observer); }

    // Attaches to the detector when there is one, then starts every analysis
    // in the order added.
    void start(TBeatClassification* classification, TOnlineQRSDetector* detector);
    // One beat to every analysis in the order added.
    void processBeat(const TBeat& beat);
    // Every announced beat is processed, whatever its valid flag.
    void beatDetected(TOnlineQRSDetector* detector, const TBeat& beat) override;
    // Detaches from the detector, then finishes every analysis.
    void stop();

    // The off-line run: starts every analysis, tells the observers the
    // classification's member count, processes every valid beat of its beat
    // list in list order (invalid beats reach no analysis and are not
    // counted), tells of progress after every 1000 processed beats, then stops
    // and tells the observers it has finished. The classification must have a
    // beat list.
    void analyze(TBeatClassification* classification);

private:
    TOnlineQRSDetector* detector_ = nullptr;
    std::vector<TErgoAnalysis*> analyses_;
    ObserverList<IErgoAnalyzerObserver> observers_;
};
