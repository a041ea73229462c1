// The class file (".class") of a study from another workstation: every class
// loaded, walked and looked at as the review shows it, then the file saved
// again, as a study's close writes back the classes it changed.
//
// Input: one byte for the signal's lead count (1 to 16; at 20 Hz a template
// has 10 values, so a record takes 92 + 4n + 100 × leads bytes), one for the
// number of beats the beat list holds, then the file's bytes.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "classification/ClassificationSupport.h"
#include "classification/MemoryBeatList.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/core/BufferedSignal.h"

namespace {

void lookAt(TBeatClass& beatClass, int leads)
{
    beatClass.getLabel();
    beatClass.getMeanRR();
    beatClass.getMeanRRDifference();
    for (int lead = 0; lead < leads; ++lead) {
        beatClass.getTemplate(lead);
        beatClass.getLeadSign(lead);
        beatClass.getLeadMean(lead);
    }
    TBeat beat;
    for (int index = 0; index < static_cast<int>(beatClass.getBeatIds().size()); ++index)
        beatClass.getBeat(index, beat);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    installBasicTypeLabels();
    const int leads = 1 + data[0] % 16;
    TBufferedSignal<double> signal(20, 200, leads, 20);
    MemoryBeatList beats(&signal);
    for (int id = 0; id < data[1]; ++id)
        beats.addBeat(TBeat(id, &signal));
    const std::string path = fuzz::writeScratchFile("00000012.class", data + 2, size - 2);
    TRawFileBeatClassification classes(&signal, &beats, path.c_str(), TRawFileBeatClassification::openMode);
    lookAt(*classes.getDiscardedClass(), leads);
    lookAt(*classes.getUnclassifiedClass(), leads);
    for (TBeatClass* beatClass = classes.firstClass(); beatClass != nullptr; beatClass = classes.nextClass())
        lookAt(*beatClass, leads);
    classes.save();
    return 0;
}
