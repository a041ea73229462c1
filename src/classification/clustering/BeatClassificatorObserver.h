#pragma once
// Told of the progress of a long classification: the classifier, the stage
// text ("merge" while clusters of several groups are merged, "classes" while
// clusters become classes, "labeling" while classes are labelled) and the
// percent of that stage done, 0 to 100. The main window's progress panel is
// one. Called on the classifier's thread (the main thread).

#include "platform/ListedObserver.h"

class TBeatClassificator;

class IBeatClassificatorObserver : public ListedObserver {
public:
    virtual void classificationProgress(TBeatClassificator* classificator, const char* stage, double percent) = 0;

protected:
    ~IBeatClassificatorObserver() = default;
};
