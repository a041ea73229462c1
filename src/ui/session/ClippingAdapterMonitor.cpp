#include "ui/session/ClippingAdapterMonitor.h"

#include "session/ErgoManager.h"
#include "signal/core/Channel.h"

bool TClippingAdapterMonitor::find(int channel, int fromSample, int toSample, int& runStart, int& runEnd)
{
    return manager_->getDisplayInputSignal()->getChannel(channel)->findOutOfRange(fromSample, toSample, -limit_, limit_,
                                                                                  &runStart, &runEnd);
}
