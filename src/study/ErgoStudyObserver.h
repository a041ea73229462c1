#pragma once
// Told when a study's beats or classes were edited, or its results were
// recomputed. Observers are not owned by the study.

class TErgoStudy;

class IErgoStudyObserver {
public:
    virtual void beatsChanged(TErgoStudy* study) = 0;
    virtual void resultsChanged(TErgoStudy* study) = 0;

protected:
    ~IErgoStudyObserver() = default;
};
