/*
 * Asks the operator before leads are recorded flat, at the two moments this can begin.
 * mayClearLeads covers a change of flags during a recording and only answers; applying them is
 * left to the caller. confirmClearedLeadsAtStart covers flags set before the recording and changes
 * the manager itself on a refusal. Both take their list from newlyClearedLeads and ask through
 * askYesNo.
 */
#include "ui/session/ClearedLeadsQuestion.h"

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "session/ErgoManager.h"
#include "storage/EcgHeader.h"

namespace {

// The number of leads picks the singular or plural text, and their names, joined as "I, II", fill
// its %s. Callers pass at least one lead. Every answer other than Yes counts as a refusal.
bool askYesNo(const char* singular, const char* plural, const std::vector<std::string>& leads)
{
    std::string names;
    for (const std::string& lead : leads)
        names += (names.empty() ? "" : ", ") + lead;
    const auto count = static_cast<long>(leads.size());
    return notifier().showMessage(filledIn(translated(singular, plural, count), {names}), MessageType::Confirmation,
                                  MessageButtons::YesNo, translated("Atención")) == MessageAnswer::Yes;
}

}  // namespace

std::vector<std::string> newlyClearedLeads(const ClearedLeadFlags& before, const ClearedLeadFlags& wanted)
{
    std::vector<std::string> names;
    // The index ties a flag to its name, so both arrays must keep the same lead order.
    for (std::size_t lead = 0; lead < wanted.size(); ++lead)
        if (wanted[lead] && !before[lead]) names.emplace_back(kStudyLeadNames[lead]);
    return names;
}

bool mayClearLeads(const TErgoManager& manager, const ClearedLeadFlags& wanted)
{
    // Outside a recording nothing is being written flat yet, so the flags pass without a question.
    if (!manager.isRecording()) return true;
    const std::vector<std::string> leads = newlyClearedLeads(manager.getClearLeads(), wanted);
    return leads.empty() ||
           askYesNo(
               "Esta configuración deshabilita la derivación %s: se grabará plana (en cero) mientras siga "
               "deshabilitada.\n¿Desea aplicarla?",
               "Esta configuración deshabilita las derivaciones %s: se grabarán planas (en cero) mientras "
               "sigan deshabilitadas.\n¿Desea aplicarla?",
               leads);
}

void confirmClearedLeadsAtStart(TErgoManager& manager)
{
    // Empty flags stand for "none cleared before", so every lead now cleared is listed.
    const std::vector<std::string> leads = newlyClearedLeads({}, manager.getClearLeads());
    if (leads.empty() ||
        askYesNo("La derivación %s está deshabilitada: se grabará plana (en cero).\n¿Desea grabarla "
                 "deshabilitada? (No: se graba como las demás)",
                 "Las derivaciones %s están deshabilitadas: se grabarán planas (en cero).\n¿Desea grabarlas "
                 "deshabilitadas? (No: se graban como las demás)",
                 leads))
        return;
    // A refusal lifts the flag from all leads, not from a chosen few.
    for (int lead = 0; lead < TErgoManager::kLeadCount; ++lead)
        manager.setClearLead(lead, false);
}
