#include "classification/clustering/PostTestClassification.h"

#include "classification/clustering/BeatClusterizer.h"
#include "signal/core/ResampledSignal.h"
#include "signal/wavelets/ECGWaveletTransform.h"

std::vector<TBeatClassificator::ClassLabelling> classifyRecordedBeats(TSignal& recording, TBeatList& beats,
                                                                      TBeatClassification& classification,
                                                                      bool cluster,
                                                                      IBeatClassificatorObserver* observer)
{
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
