#pragma once
// The classification of a recorded test, as one call: a 250 Hz view of the
// recording, its wavelet transform and an off-line clusterizer over it,
// which fills the study's classification from the study's beat list (with
// cluster false every valid beat goes to the unclassified class instead),
// saves it, labels the classes and saves it again. The observer, when given,
// hears the stages "merge", "classes" and "labeling". The classes keep
// their templates from the recording itself. A classification made before
// is emptied first: the recording ends classified as by this call alone.
//
// Throws what the classification's save and labelling throw. One thread at a
// time, any thread (the main window runs it on a worker while nothing else
// touches the study); the recording, the beat list and the classification
// are not owned.

#include <vector>

#include "classification/clustering/BeatClassificator.h"

class IBeatClassificatorObserver;
class TBeatClassification;
class TBeatList;
class TSignal;

inline constexpr int classificationViewRateHz = 250;

// How every class got its type (TBeatClassificator::getLabelling).
std::vector<TBeatClassificator::ClassLabelling> classifyRecordedBeats(TSignal& recording, TBeatList& beats,
                                                                      TBeatClassification& classification,
                                                                      bool cluster,
                                                                      IBeatClassificatorObserver* observer = nullptr);
