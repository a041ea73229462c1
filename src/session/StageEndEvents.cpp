#include "session/StageEndEvents.h"

#include <algorithm>
#include <string>

#include "platform/Translator.h"
#include "session/StudyWriteReport.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"

namespace {

constexpr double kBeforeChangeSec = 11;
constexpr double kDurationSec = 7;

// The translated "Fin de etapa %iº " with the count in place of its "%i"
// (replaced, not formatted, so that no catalogue text becomes a format).
std::string stageEndText(int count)
{
    std::string text = translated("Fin de etapa %iº ");
    const std::size_t at = text.find("%i");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

}  // namespace

void StageEndEvents::add(const TErgoProtocolStage& finished, int protocolMode, double changeTime)
{
    const bool stageMode = protocolMode == TErgoProtocol::STAGE;
    if (!stageMode && !finished.getPrintStage()) return;
    const int phase = finished.getPhase();
    const std::string name = translated(TErgoProtocolStage::phaseName(phase));
    const std::string description = stageMode ? stageEndText(++stagesPerPhase_[phase]) + name : name;
    TErgoEvent* event = events_.addEvent();
    event->setPosition(std::max(changeTime - kBeforeChangeSec, 0.0));
    event->setDuration(kDurationSec);
    event->setShowReport(finished.getPrintStage());
    event->setDescription(description.c_str());
    saveReport_.record(events_.save(), translated("no se pudo guardar la lista de eventos"));
}
