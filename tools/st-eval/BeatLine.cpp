/*
 * Formats one measured beat as a line of text, building the level list and the slope list with the
 * same helper.
 */
#include "st-eval/BeatLine.h"

#include "platform/NumberText.h"

namespace steval {

namespace {

// The member pointer picks which figure of each lead is listed; without leads the result is empty.
std::string leadValues(const MeasuredBeat& beat, double AutomaticSt::Measurement::*value)
{
    std::string text;
    for (const AutomaticSt::Measurement& lead : beat.leads) {
        if (!text.empty()) text += ',';
        text += lead.measured ? numbertext::formatFixed(lead.*value, 1) : "nan";
    }
    return text;
}

}  // namespace

std::string beatLine(const MeasuredBeat& beat)
{
    return "t=" + numbertext::formatFixed(beat.fiducialSec, 3) +
           " hr=" + numbertext::formatFixed(beat.heartRateBpm, 1) +
           " st=" + leadValues(beat, &AutomaticSt::Measurement::level) +
           " slope=" + leadValues(beat, &AutomaticSt::Measurement::slope);
}

}  // namespace steval
