/*
 * Opens a short treadmill study that is made through a recipe: a synthetic recording, a protocol,
 * the arguments of the test run and a last step that fills in the patient's data. One stage table
 * feeds both the protocol and the recording's heart rate, so the two stay in step. The archive of
 * each variant, paced or not, is kept for the life of the process, and every call imports it again
 * and analyses the copy before handing it out.
 */
#include "sample-studies/StressFixtureStudy.h"

#include <algorithm>
#include <string>

#include "platform/Exception.h"
#include "sample-studies/FixtureStudy.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"

namespace stressfixture {

namespace {

struct Stage {
    int phase;
    double speedKmh;
    double inclinePercent;
    double bpm;
    bool takeBP;
};
// Three stages take a blood pressure, and the recipe's --bp lists three readings, used in order:
// 140/85 and 165/90 for the exercise stages, 135/80 for recovery. A stage added with takeBP needs
// a reading of its own there.
const Stage kStages[kStageCount] = {{TErgoProtocolStage::REST, 0, 0, 70, false},
                                    {TErgoProtocolStage::EXERCISE, 2.7, 10, 105, true},
                                    {TErgoProtocolStage::EXERCISE, 4.0, 12, 135, true},
                                    {TErgoProtocolStage::RECOVERY, 1.5, 0, 95, true}};

void saveProtocol(TErgoDatabase& database)
{
    TErgoProtocol protocol;
    protocol.setName(kProtocol);
    protocol.setType(TErgoProtocol::TREADMILL);
    for (const Stage& s : kStages) {
        TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
        stage.setPhase(s.phase);
        stage.setDuration(kStageSeconds);
        stage.setParameter("speed", s.speedKmh, "km/h");
        stage.setParameter("incline", s.inclinePercent, "%");
        stage.setTakeBP(s.takeBP);
        stage.setPrintStage(true);
    }
    database.saveProtocol(kProtocol, protocol);
}

ecgsynth::SyntheticEcg recording(bool paced)
{
    std::vector<ecgsynth::RateCourse::Step> steps;
    for (const Stage& s : kStages)
        steps.push_back({kStageSeconds, s.bpm});
    // The protocol lasts 4 x 20 = 80 s and the recording 85 s, which leaves room for the
    // monitoring that comes before the test starts.
    steps.back().durationSec += 5;
    ecgsynth::SynthOptions options = fixturestudy::exerciseEcg(ecgsynth::RateCourse::steps(steps, 4));
    // Ventricular beats would not be paced ones, so they are switched off; the paced span then
    // covers the whole course, the 5 s added above included.
    if (paced) {
        options.ectopy.ventricularProbability = 0;
        options.pacedSpans.push_back({0, options.course.durationSec()});
    }
    return ecgsynth::EcgSynthesizer::synthesize(options);
}

// Raw strings let the RTF backslashes through as they are. The accented letters are code page 1252
// escapes, such as \'f3 for ó.
const char* const kConclusion =
    R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 )"
    R"(Prueba {\b negativa} para isquemia a la frecuencia alcanzada.\par )"
    R"(Depresi\'f3n del ST lateral de 1,5 mm en el m\'e1ximo esfuerzo, sin s\'edntomas.\par })";

void complete(TErgoStudy& study, bool paced)
{
    study.setInfo("patient/surname", kPatientSurname);
    // Dated, so every run prints the same pages.
    study.setRecordingDateTime(kRecordingDateTime);
    TErgoReportData& report = *study.getReportData();
    report.setOption("printFullDisclosure", "true");
    if (!report.save()) throw Exception("fixture study: the report options could not be saved");
    study.setInfo("conclusion", kConclusion);
    std::vector<RiskFactorData>& factors = study.getRiskFactors();
    // The list must reach index 14 before the pacemaker is written there. This also ensures that
    // it is not empty, so the fallback to the first factor below has one to overwrite.
    if (factors.size() <= kPacemakerFactor) factors.resize(kPacemakerFactor + 1);
    for (RiskFactorData& factor : factors)
        factor.state = RiskFactorData::NO;
    // The comment belongs to smoking: the first factor of the default table is hypertension.
    auto smoking = std::find_if(factors.begin(), factors.end(),
                                [](const RiskFactorData& factor) { return factor.name == "Tabaquismo"; });
    if (smoking == factors.end()) smoking = factors.begin();
    *smoking = {"Tabaquismo", RiskFactorData::YES, "20 cigarrillos al día"};
    // This stays after the loop that sets every factor to NO, which would otherwise wipe the
    // pacemaker out.
    factors[kPacemakerFactor].state = paced ? RiskFactorData::YES : RiskFactorData::NO;
}

fixturestudy::StudyRecipe recipe(bool paced)
{
    // The lambdas capture paced by value because they are called after this function has returned.
    return {[paced] { return recording(paced); },
            kProtocol,
            saveProtocol,
            {"--bp", "140/85,165/90,135/80", "--max-bpm", "175"},
            [paced](TErgoStudy& study) { complete(study, paced); }};
}

}  // namespace

}  // namespace stressfixture

TErgoStudy* openStressFixtureStudy(TErgoDatabase& database, bool paced)
{
    using namespace stressfixture;
    static std::string archives[2];
    std::string& archive = archives[paced ? 1 : 0];
    // An empty path means not made yet. If making the archive throws, the path stays empty and the
    // next call tries again. Each variant has its own folder, so neither replaces the other's
    // files.
    if (archive.empty())
        archive = fixturestudy::makeStudyArchive(fixturestudy::processFolder() + (paced ? "/stress-paced" : "/stress"),
                                                 recipe(paced));
    const int id = database.importArchive(archive.c_str());
    TErgoStudy* study = database.openStudy(id);
    if (study == nullptr) throw Exception("fixture study: the imported study " + std::to_string(id) + " does not open");
    study->analyze(nullptr);
    return study;
}
