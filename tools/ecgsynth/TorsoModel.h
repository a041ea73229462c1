#pragma once
// From the heart to the electrodes and from the electrodes to the unit's
// channels. The heart is a dipole (x to the left, y to the feet, z to the
// back, in mV) seen through the fixed lead vectors of I, II, V1..V6 (Dower's
// inverse transform) and CM5 (V5 against the manubrium, 1.3 times V5).
// Electrode potentials are chosen with the limb electrodes summing to zero,
// so Wilson's central terminal is 0 for the heart's own signal.
//
// Channels (tag order): 1 LL-LA (III), 2 LL-RA (II), 3 LA-RA (I), 4 V1-WCT,
// 5 V2-WCT, 6 MAN-V5 (CM5 inverted), 7 V4-WCT, 8 V3-WCT, 9 V6-WCT, 10 V5-WCT,
// with WCT = (RA + LA + LL) / 3.

#include <vector>

#include "ecgsynth/Electrode.h"
#include "ecgsynth/LeadDerivation.h"

namespace ecgsynth {

struct Dipole {
    double xMv = 0;
    double yMv = 0;
    double zMv = 0;
};

class TorsoModel {
public:
    // Electrode potentials (uV) of a heart dipole.
    static ElectrodeValues electrodesFromDipole(const Dipole& dipole);
    // Electrode potentials (uV) that give these values in I, II, V1..V6 and
    // CM5; the values given for III and the augmented leads are not used.
    static ElectrodeValues electrodesFromLeads(const LeadValues& leadsUv);
    // The unit's channels (uV) over these electrode potentials.
    static ChannelValues channels(const ElectrodeValues& electrodesUv);
    // Channel indices (tag - 1) that read off when the electrode comes off.
    static std::vector<int> channelsOfElectrode(Electrode electrode);
};

}  // namespace ecgsynth
