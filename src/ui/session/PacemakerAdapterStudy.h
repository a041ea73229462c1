#pragma once
// The recorded pacemaker pulses for the strip: the study's value array
// "PACEMAKER_PULSES" holds each pulse's time in seconds from the start of
// the recording. The array stays the study's.

#include "displays/LinearEcgDisplay.h"
#include "study/ValueArray.h"

class TPacemakerAdapterStudy final : public TLinearEcgDisplay::IPacemakerPulses {
public:
    explicit TPacemakerAdapterStudy(TValueArray* pulses) : pulses_(pulses) {}

    int count() override { return pulses_->getCount(); }
    bool isVisible() override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    double time(int i) override { return pulses_->getValue(i); }

private:
    TValueArray* pulses_;
    bool visible_ = false;
};
