/*
 * Builds the analyses from the settings and attaches them to a study in three steps: construct
 * all, check every name, then register. Nothing touches the study until the first two steps have
 * passed. Ownership moves from a local array to the returned vector, while the study receives
 * plain pointers to the same objects.
 */
#include "storage/StudyAnalyses.h"

#include <array>
#include <utility>

#include "classification/analyses/AbnormalBeatAnalysis.h"
#include "classification/analyses/ArrhythmiaAnalysis.h"
#include "classification/analyses/BigeminyAnalysis.h"
#include "classification/analyses/PauseAnalysis.h"
#include "classification/analyses/TrigeminyAnalysis.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/Saturate.h"
#include "storage/SettingsStore.h"
#include "study/ErgoStudy.h"

namespace {

constexpr int kVentricular = 1;
constexpr int kSupraventricular = 3;

// The setting's decimal value, or its built-in default's when that is not above 0.
double positiveSetting(const StudyAnalyses::SettingReader& readSetting, const char* key)
{
    // The default is parsed by the same function, so a key passed here needs a default above 0:
    // "-5" for the pause interval gives 2.0.
    const double value = numbertext::decimalValue(readSetting(key));
    return value > 0 ? value : numbertext::decimalValue(SettingsStore::getDefaultConfig(key));
}

int bpmLimit(const StudyAnalyses::SettingReader& readSetting, const char* key)
{
    // The fraction is dropped after the default has been chosen, so "72.9" gives 72.
    return saturatingCast<int>(positiveSetting(readSetting, key));
}

}  // namespace

std::vector<std::unique_ptr<TErgoAnalysis>> StudyAnalyses::createAnalyses(TErgoStudy& study,
                                                                          const SettingReader& readSetting)
{
    // The order of this array sets the order of both registration and the returned vector.
    std::array<std::pair<const char*, std::unique_ptr<TErgoAnalysis>>, 6> named{{
        {"PVC", std::make_unique<TAbnormalBeatAnalysis>(kVentricular)},
        {"PSVC", std::make_unique<TAbnormalBeatAnalysis>(kSupraventricular)},
        {"BIGEMINY", std::make_unique<TBigeminyAnalysis>()},
        {"TRIGEMINY", std::make_unique<TTrigeminyAnalysis>()},
        {"PAUSE", std::make_unique<TPauseAnalysis>(positiveSetting(readSetting, "analysis/arrhythmia/pauseInterval"))},
        {"ARRHYTHMIA",
         std::make_unique<TArrhythmiaAnalysis>(bpmLimit(readSetting, "analysis/arrhythmia/bradycardiaBPMLimit"),
                                               bpmLimit(readSetting, "analysis/arrhythmia/tachycardiaBPMLimit"))},
    }};
    // The study keeps bare pointers: a registration that failed half way
    // would leave it pointing at analyses deleted with this vector.
    for (const auto& [name, analysis] : named)
        if (study.getAnalysis(name) != nullptr) throw Exception("Ya existe un análisis registrado con el mismo nombre");
    std::vector<std::unique_ptr<TErgoAnalysis>> analyses;
    for (auto& [name, analysis] : named) {
        // The pointer is taken before the move below, which empties the array's entry; the object
        // itself stays at its address, so the study's pointer remains good.
        study.registerAnalysis(name, analysis.get());
        analyses.push_back(std::move(analysis));
    }
    return analyses;
}
