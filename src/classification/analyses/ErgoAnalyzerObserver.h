#pragma once
// Follows an off-line analysis run: told the classification's member count
// once the analyses are started, the number of beats processed after every
// 1000 of them, and the end once every analysis is finished. The analyzer
// does not own its observers.

#include "platform/ListedObserver.h"

class IErgoAnalyzerObserver : public ListedObserver {
public:
    virtual void analysisStarted(int totalBeats) = 0;
    virtual void analysisProgress(int processedBeats) = 0;
    virtual void analysisFinished() = 0;

protected:
    ~IErgoAnalyzerObserver() = default;
};
