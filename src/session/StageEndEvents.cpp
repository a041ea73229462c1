/*
 * Adds at most one event per finished stage and saves the list at once, passing the outcome to the
 * write report.
 */
#include "session/StageEndEvents.h"

#include <algorithm>
#include <string>

#include "platform/Translator.h"
#include "session/StudyWriteReport.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/StageEndNames.h"

namespace {

constexpr double kBeforeChangeSec = 11;
constexpr double kDurationSec = 7;

}  // namespace

void StageEndEvents::add(const TErgoProtocolStage& finished, int protocolMode, double changeTime)
{
    const bool stageMode = protocolMode == TErgoProtocol::STAGE;
    if (!stageMode && !finished.getPrintStage()) return;
    const int phase = finished.getPhase();
    // The count goes up only in stage mode; a phase not yet in the map starts at 0, so its first
    // stage is number 1.
    const std::string description =
        StageEndNames::name(applicationTranslator(), "default", stageMode ? ++stagesPerPhase_[phase] : 0, phase);
    TErgoEvent* event = events_.addEvent();
    // A change at 95 s gives an event from 84 s to 91 s; one at 8 s gives an event from 0.
    event->setPosition(std::max(changeTime - kBeforeChangeSec, 0.0));
    event->setDuration(kDurationSec);
    event->setShowReport(finished.getPrintStage());
    event->setDescription(description.c_str());
    saveReport_.record(events_.save(), translated("no se pudo guardar la lista de eventos"));
}
