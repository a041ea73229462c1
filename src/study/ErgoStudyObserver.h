#pragma once
// Told when a study's beats or classes were edited, or its results were
// recomputed. Observers are not owned by the study.

#include "platform/ListedObserver.h"

class TErgoStudy;

class IErgoStudyObserver : public ListedObserver {
public:
    virtual void beatsChanged(TErgoStudy* study) = 0;
    virtual void resultsChanged(TErgoStudy* study) = 0;

protected:
    ~IErgoStudyObserver() = default;
};
