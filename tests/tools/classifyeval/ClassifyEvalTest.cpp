// classify-eval's pieces: the AAMI classes of the annotation codes and the whole path
// on a 13-lead generator recording with known ectopic beats, which takes the
// clustering branch of the product (more than 4 leads) that the 2-lead
// MIT-BIH records never take.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classify-eval/RecordClassification.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/FrameCodec.h"
#include "support/TempFolder.h"
#include "wfdb/AnnotationFile.h"
#include "wfdb/RecordWriter.h"

namespace classify_eval_test {

namespace {

using classifyeval::Aami;
using classifyeval::aamiClassOf;
using classifyeval::RecordFigures;

TEST(AamiClassTest, MapsEveryBeatCodeAndNoOtherMark)
{
    const struct {
        const char* mnemonic;
        std::optional<Aami> aami;
    } cases[] = {
        {"N", Aami::N},      {"L", Aami::N},       {"R", Aami::N},      {"e", Aami::N},      {"j", Aami::N},
        {"B", Aami::N},      {"n", Aami::N},       {"A", Aami::S},      {"a", Aami::S},      {"J", Aami::S},
        {"S", Aami::S},      {"V", Aami::V},       {"E", Aami::V},      {"r", Aami::V},      {"F", Aami::F},
        {"/", Aami::Q},      {"f", Aami::Q},       {"Q", Aami::Q},      {"?", Aami::Q},      {"+", std::nullopt},
        {"~", std::nullopt}, {"|", std::nullopt},  {"!", std::nullopt}, {"[", std::nullopt}, {"]", std::nullopt},
        {"x", std::nullopt}, {"\"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto code = wfdb::annotationCode(c.mnemonic);
        ASSERT_TRUE(code.has_value()) << c.mnemonic;
        EXPECT_EQ(aamiClassOf(*code), c.aami) << c.mnemonic;
    }
}

// A 5-min 13-lead recording at 100 bpm with noise and 6 % each of
// ventricular and supraventricular premature beats, written as synth-ecg
// writes it (the unit's counts, its truth as the annotations).
std::string writeSyntheticRecord(const TempFolder& folder)
{
    ecgsynth::SynthOptions options;
    options.seed = 5;
    options.course = ecgsynth::RateCourse::constant(100, 300);
    options.rrJitter = 0.03;
    options.amplitudeJitter = 0.05;
    options.wander = {0.25, 50};
    options.muscle = {5, 0};
    options.mains = {50, 10};
    options.ectopy.ventricularProbability = 0.06;
    options.ectopy.supraventricularProbability = 0.06;
    const ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);

    std::vector<wfdb::SignalToWrite> signals(ecgsynth::kLeadCount);
    for (int lead = 0; lead < ecgsynth::kLeadCount; ++lead) {
        wfdb::SignalToWrite& signal = signals[static_cast<std::size_t>(lead)];
        signal.description = ecgsynth::leadName(static_cast<ecgsynth::Lead>(lead));
        signal.gain = 1000.0 / ecgsynth::kCountUv;
        for (std::int64_t n = 0; n < ecg.sampleCount; ++n)
            signal.samples.push_back(ecg.lead(n, static_cast<ecgsynth::Lead>(lead)));
    }
    wfdb::writeRecord(folder.path(), "synthetic", ecg.sampleRateHz, signals);
    std::vector<wfdb::Annotation> annotations;
    for (const ecgsynth::BeatTruth& beat : ecg.beats) {
        wfdb::Annotation annotation;
        annotation.sample = beat.sample;
        annotation.code = *wfdb::annotationCode(std::string(1, ecgsynth::annotationCode(beat.type)));
        annotations.push_back(annotation);
    }
    wfdb::writeAnnotations(folder.file("synthetic.atr"), annotations);
    return folder.file("synthetic");
}

TEST(SyntheticClassificationTest, KeepsTheEctopicBeatsInPureClassesAndLabelsThem)
{
    const TempFolder folder;
    classifyeval::EvaluationOptions options;
    options.fromSec = 0;
    const RecordFigures figures = classifyeval::classifyRecord(writeSyntheticRecord(folder), options);

    EXPECT_EQ(figures.detection.falseNegatives + figures.detection.falsePositives, 0);
    ASSERT_GT(figures.ventricular.referenceBeats, 20);
    ASSERT_GT(figures.supraventricular.referenceBeats, 20);
    EXPECT_GE(figures.purity(), 99.0) << figures.majorityInClasses << " of " << figures.pairedInClasses;
    // The baseline: 29 of 30 ventricular and 20 of 31 supraventricular beats,
    // no other beat labelled either way.
    EXPECT_GE(figures.ventricular.sensitivity(), 90.0);
    EXPECT_EQ(figures.ventricular.positivePredictivity(), 100.0);
    EXPECT_GE(figures.supraventricular.sensitivity(), 60.0);
    EXPECT_EQ(figures.supraventricular.positivePredictivity(), 100.0);
    EXPECT_LE(figures.classes, 55);

    // Every class was labelled, and the rows account for every paired beat in a class.
    long long paired = 0;
    for (const classifyeval::ClassRow& row : figures.classRows) {
        EXPECT_GE(row.labelling.basicType, 0) << row.labelling.code;
        paired += row.paired();
    }
    EXPECT_EQ(static_cast<int>(figures.classRows.size()), figures.classes);
    EXPECT_EQ(paired, figures.pairedInClasses);
}

}  // namespace

}  // namespace classify_eval_test
