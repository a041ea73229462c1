#include "classification/clustering/PostTestClassification.h"

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "classification/clustering/BeatClusterizer.h"
#include "signal/core/ResampledSignal.h"
#include "signal/wavelets/ECGWaveletTransform.h"

namespace {

// The classifier adds every beat to a class: to the classes of an earlier classification it would add each a second
// time. Emptied first, the classification ends as this call alone makes it, however often the recording is classified.
void empty(TBeatClassification& classification)
{
    std::vector<int> codes;
    for (TBeatClass* beatClass = classification.firstClass(); beatClass != nullptr;
         beatClass = classification.nextClass())
        codes.push_back(beatClass->getCode());
    for (const int code : codes)
        classification.deleteClass(code);
    for (TBeatClass* fixed : {classification.getUnclassifiedClass(), classification.getDiscardedClass()})
        *fixed = TBeatClass(fixed->getCode(), classification.getSignal(), classification.getBeatList());
}

}  // namespace

std::vector<TBeatClassificator::ClassLabelling> classifyRecordedBeats(TSignal& recording, TBeatList& beats,
                                                                      TBeatClassification& classification,
                                                                      bool cluster,
                                                                      IBeatClassificatorObserver* observer)
{
    empty(classification);
    TResampledSignal<short> view(&recording, classificationViewRateHz);
    TECGWaveletTransform<short> transform(&view);
    TBeatClusterizer clusterizer(&transform, false);
    if (observer != nullptr) clusterizer.addObserver(observer);
    clusterizer.setClassification(&classification);
    clusterizer.start(&beats, &recording, nullptr);
    clusterizer.classifyAll(cluster);
    clusterizer.stop();
    return clusterizer.getLabelling();
}
