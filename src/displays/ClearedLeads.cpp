/*
 * Tells a blanked lead by its stored samples, where one nonzero value is enough to rule it out,
 * and words its label.
 */
#include "displays/ClearedLeads.h"

#include <algorithm>

#include "platform/Translator.h"
#include "signal/core/Signal.h"

bool StoredClearedLeads::isCleared(int channel, int fromSample, int toSample) const
{
    if (!signal_ || channel < 0 || channel >= signal_->getChannelCount()) return false;
    fromSample = std::max(fromSample, 0);
    toSample = std::min(toSample, signal_->getSampleCount());
    // An empty stretch, or one outside the recording, has no zeros to prove anything.
    if (fromSample >= toSample) return false;
    for (int s = fromSample; s < toSample; ++s)
        if (signal_->getSample(channel, s) != 0) return false;
    return true;
}

QString clearedLeadLabel(const QString& leadName)
{
    return QString::fromStdString(filledIn(translated("%s deshabilitada"), {leadName.toStdString()}));
}
