/*
 * Checks how the set of beat analyses is created for a study from text settings. Each case hands
 * createAnalyses a study and a reader over a small map, then asks the study for the analyses by
 * name. The returned list has to outlive those questions, because the study gives back the same
 * pointers the list holds.
 */
#include "storage/StudyAnalyses.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>

#include "classification/analyses/AbnormalBeatAnalysis.h"
#include "classification/analyses/ArrhythmiaAnalysis.h"
#include "classification/analyses/BigeminyAnalysis.h"
#include "classification/analyses/PauseAnalysis.h"
#include "classification/analyses/TrigeminyAnalysis.h"
#include "platform/Exception.h"
#include "study/ErgoStudy.h"

namespace study_analyses_test {

namespace {

using Settings = std::map<std::string, std::string>;

// The map is captured by value, so the reader stays usable after the temporary it was made from is
// gone. A missing key reads as empty text.
StudyAnalyses::SettingReader readerOf(const Settings& settings)
{
    return [settings](const char* key) {
        const auto found = settings.find(key);
        return found != settings.end() ? found->second : std::string();
    };
}

// The position in the returned list is checked as well as the name, since the casts below go by
// index.
TEST(StudyAnalysesTest, TheSixAnalysesAreRegisteredInOrderAndHandedOver)
{
    TErgoStudy study;
    const auto analyses = StudyAnalyses::createAnalyses(study, readerOf({}));
    const char* const names[] = {"PVC", "PSVC", "BIGEMINY", "TRIGEMINY", "PAUSE", "ARRHYTHMIA"};
    ASSERT_EQ(analyses.size(), std::size(names));
    for (std::size_t i = 0; i < analyses.size(); ++i)
        EXPECT_EQ(study.getAnalysis(names[i]), analyses[i].get()) << names[i];

    const auto* pvc = dynamic_cast<TAbnormalBeatAnalysis*>(analyses[0].get());
    const auto* psvc = dynamic_cast<TAbnormalBeatAnalysis*>(analyses[1].get());
    // Fatal checks, because both pointers are dereferenced next.
    ASSERT_NE(pvc, nullptr);
    ASSERT_NE(psvc, nullptr);
    EXPECT_EQ(pvc->getBasicType(), 1);
    EXPECT_EQ(psvc->getBasicType(), 3);
    EXPECT_NE(dynamic_cast<TBigeminyAnalysis*>(analyses[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<TTrigeminyAnalysis*>(analyses[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<TPauseAnalysis*>(analyses[4].get()), nullptr);
    EXPECT_NE(dynamic_cast<TArrhythmiaAnalysis*>(analyses[5].get()), nullptr);
}

// The text is read as far as it is a number: "2.5 s" gives 2.5 and "45bpm" gives 45. Limits lose
// their fraction, so 55.9 becomes 55, and 1e12 stops at INT_MAX. The default depends on the value
// before truncation: 0.5 is above zero and yields a limit of 0, while "nan" is not and yields 120.
TEST(StudyAnalysesTest, SettingsNotAboveZeroTakeTheirDefaultsAndLimitsAreWholeSaturatedBeats)
{
    const struct {
        const char* pause;
        const char* bradycardia;
        const char* tachycardia;
        double pauseSec;
        int bradycardiaBpm;
        int tachycardiaBpm;
    } cases[] = {
        {"3.5", "55.9", "150.99", 3.5, 55, 150},
        {"0", "0", "0", 2.0, 60, 120},
        {"x", "x", "x", 2.0, 60, 120},
        {"-1.5", "-70", "", 2.0, 60, 120},
        {"2.5 s", "45bpm", "1e12", 2.5, 45, INT_MAX},
        {"0.001", "0.5", "nan", 0.001, 0, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pause) + " " + c.bradycardia + " " + c.tachycardia);
        TErgoStudy study;
        const auto analyses =
            StudyAnalyses::createAnalyses(study, readerOf({
                                                     {"analysis/arrhythmia/pauseInterval", c.pause},
                                                     {"analysis/arrhythmia/bradycardiaBPMLimit", c.bradycardia},
                                                     {"analysis/arrhythmia/tachycardiaBPMLimit", c.tachycardia},
                                                 }));
        // A cast to a reference throws if the type is wrong, so no null check is needed.
        const auto& pause = dynamic_cast<TPauseAnalysis&>(*study.getAnalysis("PAUSE"));
        const auto& arrhythmia = dynamic_cast<TArrhythmiaAnalysis&>(*study.getAnalysis("ARRHYTHMIA"));
        EXPECT_EQ(pause.getPauseInterval(), c.pauseSec);
        EXPECT_EQ(arrhythmia.getBradycardiaLimit(), c.bradycardiaBpm);
        EXPECT_EQ(arrhythmia.getTachycardiaLimit(), c.tachycardiaBpm);
    }
}

// The clash is with the fifth name, yet PVC, the first, must be absent too: a refusal leaves no
// partial set registered.
TEST(StudyAnalysesTest, AStudyHoldingOneOfTheNamesGetsNoneAndKeepsWhatItHad)
{
    TErgoStudy study;
    TPauseAnalysis own(4.0);
    study.registerAnalysis("PAUSE", &own);
    try {
        StudyAnalyses::createAnalyses(study, readerOf({}));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Ya existe un análisis registrado con el mismo nombre");
    }
    EXPECT_EQ(study.getAnalysis("PVC"), nullptr);
    EXPECT_EQ(study.getAnalysis("PAUSE"), &own);
}

}  // namespace

}  // namespace study_analyses_test
