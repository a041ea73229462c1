/*
 * Turns a heart dipole, or a set of lead values, into electrode potentials, and those into the
 * unit's ten channels. The dipole path goes through the leads: each lead is a dot product with a
 * fixed vector, and electrodesFromLeads then solves for the electrodes. The position in the list
 * that channels() returns is the channel index, and channelsOfElectrode repeats those indices by
 * hand, so the two must change together.
 */
#include "ecgsynth/TorsoModel.h"

namespace ecgsynth {

namespace {

struct LeadVector {
    Lead lead;
    double x, y, z;
};

// Dower's inverse transform (12 leads from the Frank leads); CM5 as 1.3 times V5.
constexpr LeadVector kLeadVectors[] = {
    {Lead::I, 0.632, -0.235, 0.059},  {Lead::II, 0.235, 1.066, -0.132}, {Lead::V1, -0.515, 0.157, -0.917},
    {Lead::V2, 0.044, 0.164, -1.387}, {Lead::V3, 0.882, 0.098, -1.277}, {Lead::V4, 1.213, 0.127, -0.601},
    {Lead::V5, 1.125, 0.127, -0.086}, {Lead::V6, 0.831, 0.076, 0.230},  {Lead::CM5, 1.4625, 0.1651, -0.1118},
};

double& at(ElectrodeValues& values, Electrode electrode)
{
    return values[static_cast<std::size_t>(electrodeIndex(electrode))];
}

double at(const ElectrodeValues& values, Electrode electrode)
{
    return values[static_cast<std::size_t>(electrodeIndex(electrode))];
}

double at(const LeadValues& values, Lead lead)
{
    return values[static_cast<std::size_t>(leadIndex(lead))];
}

}  // namespace

ElectrodeValues TorsoModel::electrodesFromDipole(const Dipole& dipole)
{
    LeadValues leadsUv{};
    // III and the augmented leads have no row and stay 0, which does not matter because
    // electrodesFromLeads does not read them. The factor 1000 turns mV into uV.
    for (const LeadVector& v : kLeadVectors) {
        leadsUv[static_cast<std::size_t>(leadIndex(v.lead))] =
            1000.0 * (v.x * dipole.xMv + v.y * dipole.yMv + v.z * dipole.zMv);
    }
    return electrodesFromLeads(leadsUv);
}

ElectrodeValues TorsoModel::electrodesFromLeads(const LeadValues& leadsUv)
{
    const double leadI = at(leadsUv, Lead::I);
    const double leadII = at(leadsUv, Lead::II);
    ElectrodeValues e{};
    at(e, Electrode::RA) = -(leadI + leadII) / 3;
    at(e, Electrode::LA) = (2 * leadI - leadII) / 3;
    at(e, Electrode::LL) = (2 * leadII - leadI) / 3;
    at(e, Electrode::V1) = at(leadsUv, Lead::V1);
    at(e, Electrode::V2) = at(leadsUv, Lead::V2);
    at(e, Electrode::V3) = at(leadsUv, Lead::V3);
    at(e, Electrode::V4) = at(leadsUv, Lead::V4);
    at(e, Electrode::V5) = at(leadsUv, Lead::V5);
    at(e, Electrode::V6) = at(leadsUv, Lead::V6);
    // Chosen so that V5 - MAN gives back CM5.
    at(e, Electrode::MAN) = at(leadsUv, Lead::V5) - at(leadsUv, Lead::CM5);
    return e;
}

ChannelValues TorsoModel::channels(const ElectrodeValues& e)
{
    const double ra = at(e, Electrode::RA);
    const double la = at(e, Electrode::LA);
    const double ll = at(e, Electrode::LL);
    const double wct = (ra + la + ll) / 3;
    return {ll - la,
            ll - ra,
            la - ra,
            at(e, Electrode::V1) - wct,
            at(e, Electrode::V2) - wct,
            at(e, Electrode::MAN) - at(e, Electrode::V5),
            at(e, Electrode::V4) - wct,
            at(e, Electrode::V3) - wct,
            at(e, Electrode::V6) - wct,
            at(e, Electrode::V5) - wct};
}

// V5 feeds two channels, its own and the one against MAN. A limb electrode also enters wct, but
// the chest channels are not listed for it.
std::vector<int> TorsoModel::channelsOfElectrode(Electrode electrode)
{
    switch (electrode) {
        case Electrode::RA:
            return {1, 2};
        case Electrode::LA:
            return {0, 2};
        case Electrode::LL:
            return {0, 1};
        case Electrode::V1:
            return {3};
        case Electrode::V2:
            return {4};
        case Electrode::V3:
            return {7};
        case Electrode::V4:
            return {6};
        case Electrode::V5:
            return {5, 9};
        case Electrode::V6:
            return {8};
        case Electrode::MAN:
            return {5};
    }
    return {};
}

}  // namespace ecgsynth
