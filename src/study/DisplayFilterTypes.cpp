/*
 * Holds the notch and low-pass names as plain texts and passes the same pair to whichever filter
 * chain is built, recorded or live. The names are not checked here; the chains receive them as
 * they are.
 */
#include "study/DisplayFilterTypes.h"

#include "platform/Translator.h"

#include "signal/filters/ECGFilter.h"
#include "signal/filters/ECGStreamFilter.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"

// Both texts are copied, so a setting changed later does not reach an object already made.
DisplayFilterTypes::DisplayFilterTypes(TErgoDatabase& database, int protocolType)
    : lineNotch_(database.readConfig("filter/lineNotchType")),
      lowPass_(database.readConfig(lowPassSettingKey(protocolType)))
{
}

// A std::string must not be built from a null pointer, hence the tests.
DisplayFilterTypes::DisplayFilterTypes(const char* lineNotch, const char* lowPass)
    : lineNotch_(lineNotch != nullptr ? lineNotch : ""), lowPass_(lowPass != nullptr ? lowPass : "")
{
}

const char* DisplayFilterTypes::lowPassSettingKey(int protocolType)
{
    // Any type other than TREADMILL takes the ergometer key.
    return protocolType == TErgoProtocol::TREADMILL ? "filter/lowPassTypeTreadmill" : "filter/lowPassTypeErgometer";
}

std::unique_ptr<TECGFilter> DisplayFilterTypes::recordedChain(TSignal* signal, TBeatList* beats) const
{
    auto chain = std::make_unique<TECGFilter>(signal, beats);
    chain->setLineNotchOptions(lineNotch_.c_str());
    chain->setLowPassOptions(lowPass_.c_str());
    return chain;
}

std::unique_ptr<TECGStreamFilter> DisplayFilterTypes::liveChain(TSignal* input, TBeatList* beats,
                                                                TBeatAverager* averager) const
{
    auto chain = std::make_unique<TECGStreamFilter>(input, beats, averager);
    chain->setLineNotchOptions(lineNotch_.c_str());
    chain->setLowPassOptions(lowPass_.c_str());
    return chain;
}

std::string DisplayFilterTypes::shownLowPass() const
{
    // Just this key has a translation; other names are shown as stored. The result is for display
    // and must not be written back as the setting.
    return lowPass_ == "AdaptiveGaussian" ? translated("gaussiano adaptado") : lowPass_;
}
