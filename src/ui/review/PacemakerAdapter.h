#pragma once
// The pacemaker pulses recorded with a study, as the review strips draw them:
// the study's "PACEMAKER_PULSES" result, seconds from the start of the
// recording. One per strip pane; the pane detaches it from its display
// before deleting it.

#include "displays/PacemakerPulses.h"

class TErgoStudy;
class TValueArray;

class TPacemakerAdapter final : public IPacemakerPulses {
public:
    // A study without the result gives no pulses. The study is not owned.
    explicit TPacemakerAdapter(TErgoStudy* study);

    int count() override;
    bool isVisible() override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    // 0 outside the range.
    double time(int i) override;

private:
    const TValueArray* pulses_;
    bool visible_ = false;
};
