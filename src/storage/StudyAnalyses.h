#pragma once
// The arrhythmia analyses every open study carries, registered on it under
// their names in this order: "PVC" (ventricular beats), "PSVC"
// (supraventricular beats), "BIGEMINY", "TRIGEMINY", "PAUSE" and
// "ARRHYTHMIA" (bradycardia and tachycardia).
//
// Their parameters are settings read as decimal numbers; a setting that is
// not above 0 (a "0", a text that is not a number) takes its built-in
// default: the pause interval "analysis/arrhythmia/pauseInterval" in seconds,
// the heart-rate limits "analysis/arrhythmia/bradycardiaBPMLimit" and
// "analysis/arrhythmia/tachycardiaBPMLimit", truncated to whole beats per
// minute and held at the int range.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TErgoAnalysis;
class TErgoStudy;

namespace StudyAnalyses {

// The text of a setting, by its key (the database's readConfig).
using SettingReader = std::function<std::string(const char* key)>;

// Creates and registers the six analyses, and hands them over in
// registration order: the study only points at them, so whoever closes the
// study keeps them until then. When the study has any of the names
// registered already, throws Exception "Ya existe un análisis registrado con
// el mismo nombre" and registers none.
std::vector<std::unique_ptr<TErgoAnalysis>> createAnalyses(TErgoStudy& study, const SettingReader& readSetting);

}  // namespace StudyAnalyses
