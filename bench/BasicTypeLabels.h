#pragma once
// The display labels of the basic beat types, which every classification
// needs and which can be set only once per process.

#include "classification/classes/BeatClassification.h"

inline void installBasicTypeLabels()
{
    static const bool installed = [] {
        const char* labels[] = {"N", "V", "F", "S", "Q"};
        for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
            TBeatClassification::setBasicTypeLabel(type, labels[type]);
        return true;
    }();
    (void)installed;
}
