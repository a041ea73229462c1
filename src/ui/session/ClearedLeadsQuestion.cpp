#include "ui/session/ClearedLeadsQuestion.h"

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "session/ErgoManager.h"
#include "storage/EcgHeader.h"

namespace {

bool askYesNo(const char* question, const std::string& leads)
{
    return notifier().showMessage(filledIn(translated(question), {leads}), MessageType::Confirmation,
                                  MessageButtons::YesNo, translated("Atención")) == MessageAnswer::Yes;
}

}  // namespace

std::string newlyClearedLeads(const ClearedLeadFlags& before, const ClearedLeadFlags& wanted)
{
    std::string names;
    for (std::size_t lead = 0; lead < wanted.size(); ++lead) {
        if (!wanted[lead] || before[lead]) continue;
        if (!names.empty()) names += ", ";
        names += kStudyLeadNames[lead];
    }
    return names;
}

bool mayClearLeads(const TErgoManager& manager, const ClearedLeadFlags& wanted)
{
    if (!manager.isRecording()) return true;
    const std::string leads = newlyClearedLeads(manager.getClearLeads(), wanted);
    return leads.empty() ||
           askYesNo(
               "Esta configuración deshabilita las derivaciones %s: se grabarán planas (en cero) mientras "
               "sigan deshabilitadas.\n¿Desea aplicarla?",
               leads);
}

void confirmClearedLeadsAtStart(TErgoManager& manager)
{
    const std::string leads = newlyClearedLeads({}, manager.getClearLeads());
    if (leads.empty() ||
        askYesNo("Las derivaciones %s están deshabilitadas: se grabarán planas (en cero).\n¿Desea grabarlas "
                 "deshabilitadas? (No: se graban como las demás)",
                 leads))
        return;
    for (int lead = 0; lead < TErgoManager::kLeadCount; ++lead)
        manager.setClearLead(lead, false);
}
