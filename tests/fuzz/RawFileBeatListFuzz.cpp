// The beat file (".beats") of a study from another workstation: every record
// read in order, backwards and out of order, each value looked at, and the
// first one written back as the beat editor rewrites a beat.
//
// Input: one byte for the signal's channel count (1 to 16, the record size
// follows it), then the file's bytes.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "signal/FakeSignal.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"

namespace {

void readWhole(const TBeat& beat, int leads)
{
    for (int index = 0; index < TBeat::beatValueCount; ++index)
        beat.getBeatValue(index);
    for (int lead = 0; lead < leads; ++lead)
        for (int column = 0; column < TBeat::leadColumns; ++column)
            beat.getLeadValue(lead, column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int leads = 1 + data[0] % 16;
    FakeSignal<> signal(leads);
    const std::string path = fuzz::writeScratchFile("00000012.beats", data + 1, size - 1);
    TRawFileBeatList beats(&signal, path.c_str(), 0);
    const int count = beats.getCount();
    TBeat beat;
    for (int index = 0; index < count; ++index)
        if (beats.getBeat(index, beat)) readWhole(beat, leads);
    for (int index = count; index >= -1; --index)
        if (beats.getBeat(index, beat)) readWhole(beat, leads);
    for (int index = 0; index < count; index += 7)
        beats.getBeat((index * 31) % count, beat);
    if (beats.getBeat(0, beat)) beats.updateBeat(beat);
    return 0;
}
