/*
 * Recognises stage-end names that were stored in one language and rewrites them in another. The
 * constructor splits each language's pattern into the text before and after the number and keeps
 * its phase names; read compares a stored text with these, and shown passes the ordinal and phase
 * it finds to name. Ordinal 0 stands for a bare phase name in both directions.
 */
#include "study/StageEndNames.h"

#include <cctype>

#include "platform/Translator.h"
#include "study/ErgoProtocolStage.h"

namespace {

constexpr const char* kStageEnd = "Fin de etapa %iº ";

}  // namespace

StageEndNames::StageEndNames(const Translator& translator)
{
    std::vector<std::string> codes = translator.languagesWithCatalogue("default");
    // Spanish, the language of the source texts, is put first and so is also tried first by read.
    codes.insert(codes.begin(), "es");
    // A copy, so that switching languages here leaves the caller's translator as it was.
    Translator reader = translator;
    for (const std::string& code : codes) {
        reader.setLanguage(code);
        const std::string stageEnd = reader.translate("default", kStageEnd);
        const std::size_t at = stageEnd.find("%i");
        // Without the number's place the pattern cannot be split, so that language is left out.
        if (at == std::string::npos) continue;
        // The Spanish pattern splits into "Fin de etapa " and "º ", so "Fin de etapa 3º " followed
        // by a phase name reads as ordinal 3 and that phase.
        Written written{stageEnd.substr(0, at), stageEnd.substr(at + 2), {}};
        for (int phase = 0; phase < 3; ++phase)
            written.phases[static_cast<std::size_t>(phase)] =
                reader.translate("default", TErgoProtocolStage::phaseName(phase));
        languages_.push_back(std::move(written));
    }
}

std::string StageEndNames::name(const Translator& translator, const std::string& domain, int ordinal, int phase)
{
    const std::string phaseName = translator.translate(domain, TErgoProtocolStage::phaseName(phase));
    if (ordinal == 0) return phaseName;
    std::string text = translator.translate(domain, kStageEnd);
    // Replaced, not formatted, so that no catalogue text becomes a format.
    const std::size_t at = text.find("%i");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(ordinal));
    return text + phaseName;
}

std::string StageEndNames::shown(const std::string& stored, const Translator& translator,
                                 const std::string& domain) const
{
    const std::optional<Read> found = read(stored);
    // A text that read does not recognise is shown exactly as stored.
    return found ? name(translator, domain, found->ordinal, found->phase) : stored;
}

std::optional<StageEndNames::Read> StageEndNames::read(const std::string& stored) const
{
    for (const Written& written : languages_) {
        for (int phase = 0; phase < 3; ++phase)
            if (stored == written.phases[static_cast<std::size_t>(phase)]) return Read{0, phase};
        if (!stored.starts_with(written.prefix)) continue;
        std::size_t at = written.prefix.size();
        int ordinal = 0;
        // Stops once the ordinal reaches 10000, so it stays at 99999 or below and cannot overflow.
        // The cast is needed because isdigit is undefined for negative chars, which accented text
        // can contain.
        for (; at < stored.size() && std::isdigit(static_cast<unsigned char>(stored[at])) && ordinal < 10000; ++at)
            ordinal = ordinal * 10 + (stored[at] - '0');
        // A written 0 is refused because ordinal 0 is reserved for the bare phase name; a mismatch
        // moves on to the next language.
        if (ordinal == 0 || stored.compare(at, written.suffix.size(), written.suffix) != 0) continue;
        const std::string rest = stored.substr(at + written.suffix.size());
        for (int phase = 0; phase < 3; ++phase)
            if (rest == written.phases[static_cast<std::size_t>(phase)]) return Read{ordinal, phase};
    }
    return std::nullopt;
}
