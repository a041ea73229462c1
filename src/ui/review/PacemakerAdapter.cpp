/*
 * Looks up the study's pulse array once, at construction, and answers count and time from that
 * pointer.
 */
#include "ui/review/PacemakerAdapter.h"

#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/ValueArray.h"

namespace {

const TValueArray* pulsesOf(TErgoStudy* study)
{
    const TErgoResultSet* results = study ? study->getResultSet() : nullptr;
    // A result of another type casts to null and so reads as no pulses.
    return results ? dynamic_cast<const TValueArray*>(results->getResult("PACEMAKER_PULSES")) : nullptr;
}

}  // namespace

// The array must outlive this adapter, which never looks it up again.
TPacemakerAdapter::TPacemakerAdapter(TErgoStudy* study) : pulses_(pulsesOf(study)) {}

int TPacemakerAdapter::count()
{
    return pulses_ ? pulses_->getCount() : 0;
}

double TPacemakerAdapter::time(int i)
{
    return pulses_ ? pulses_->getValue(i) : 0.0;
}
