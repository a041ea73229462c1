// st-eval: the automatic ST measurement of the live chain on a WFDB record.
//
//   st-eval RECORD
//
// RECORD names a record without extension ("../shared/data/edb/e0103"); its
// signal files may be of formats 16 and 212. Its first 16 signals are the
// leads, in record order, converted from the record's gain to the acquisition
// unit's counts (12 bits over -5.34..5.34 mV) and, at rates other than
// 1000 Hz, resampled to 1000 Hz as qrs-eval does. They run through the live
// chain: detection, the averaging low-pass, the beat averager and, for every
// valid beat, the automatic ST measurement of every lead on its averaged beat.
// One line per valid beat:
//   t=<fiducial s> hr=<bpm> st=<uV>,<uV>,... slope=<uV/s>,<uV/s>,...
// ("nan" where a lead could not be measured), and last BEATS=<n>.
// Exit status 0, 1 when the record cannot be read (the reason on stderr),
// 2 for a wrong command line.

#include <iostream>
#include <string>

#include "platform/Exception.h"
#include "signal/core/Signal.h"
#include "st-eval/BeatLine.h"
#include "st-eval/LiveSt.h"
#include "wfdb/Record.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: st-eval RECORD\n  RECORD: a WFDB record without extension\n";
        return 2;
    }
    qrseval::UnitLeads leads;
    try {
        leads = qrseval::unitLeads(wfdb::readRecord(argv[1]));
    } catch (const Exception& e) {
        std::cerr << "st-eval: " << e.message() << "\n";
        return 1;
    }
    if (leads.size() > static_cast<std::size_t>(TSignal::kMaxChannels)) leads.resize(TSignal::kMaxChannels);
    const std::vector<steval::MeasuredBeat> beats = steval::runLiveSt(leads);
    for (const steval::MeasuredBeat& beat : beats)
        std::cout << steval::beatLine(beat) << "\n";
    std::cout << "BEATS=" << beats.size() << "\n";
    return 0;
}
