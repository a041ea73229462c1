// st-eval's path from a WFDB record: the record's gain converted to the
// unit's counts, other rates resampled to 1000 Hz, the live ST chain, and the
// printed line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "st-eval/BeatLine.h"
#include "st-eval/LiveSt.h"
#include "support/TempFolder.h"
#include "wfdb/Record.h"
#include "wfdb/RecordWriter.h"

namespace st_eval_record_test {

namespace {

using ecgsynth::Lead;

constexpr double kDepressionUv = 150;
constexpr double kRecordGainPerMv = 400;  // ADC units per mV, not the unit's own

// A 30-s synthetic recording at rateHz, 120 bpm, V5 depressed, written as
// a format-16 record of its 13 leads and read back.
wfdb::Record syntheticRecord(const TempFolder& folder, int rateHz)
{
    ecgsynth::SynthOptions options;
    options.sampleRateHz = rateHz;
    options.course = ecgsynth::RateCourse::constant(120, 30);
    options.st.onsetBpm = 0;
    options.st.fullBpm = 1;
    options.st.shifts.push_back({Lead::V5, -kDepressionUv});
    const ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);

    std::vector<wfdb::SignalToWrite> signals(ecgsynth::kLeadCount);
    for (int l = 0; l < ecgsynth::kLeadCount; ++l) {
        wfdb::SignalToWrite& signal = signals[static_cast<std::size_t>(l)];
        signal.description = ecgsynth::leadName(static_cast<Lead>(l));
        signal.gain = kRecordGainPerMv;
        for (std::int64_t n = 0; n < ecg.sampleCount; ++n)
            signal.samples.push_back(
                wfdb::toAdc(ecg.lead(n, static_cast<Lead>(l)) * ecgsynth::kCountUv / 1000, kRecordGainPerMv, 0));
    }
    const std::string name = "synthetic" + std::to_string(rateHz);
    wfdb::writeRecord(folder.path(), name, rateHz, signals);
    return wfdb::readRecord(folder.file(name));
}

TEST(StEvalRecordTest, MeasuresTheDepressedLeadAtEveryRecordRate)
{
    const TempFolder folder;
    for (int rateHz : {1000, 500}) {
        const qrseval::UnitLeads leads = qrseval::unitLeads(syntheticRecord(folder, rateHz));
        ASSERT_EQ(leads.size(), 13u);
        // Up to the last sample of the record at 1000 Hz.
        ASSERT_EQ(leads[0].size(), static_cast<std::size_t>((30 * rateHz - 1) * (1000 / rateHz) + 1));
        const std::vector<steval::MeasuredBeat> beats = steval::runLiveSt(leads);
        ASSERT_GT(beats.size(), 50u) << rateHz;
        for (const steval::MeasuredBeat& beat : beats) {
            ASSERT_EQ(beat.leads.size(), 13u);
            if (beat.fiducialSec < 21) continue;
            EXPECT_NEAR(beat.heartRateBpm, 120, 2);
            const AutomaticSt::Measurement& v5 = beat.leads[static_cast<std::size_t>(ecgsynth::leadIndex(Lead::V5))];
            ASSERT_TRUE(v5.measured) << rateHz << " " << beat.fiducialSec;
            EXPECT_NEAR(v5.level, -kDepressionUv, 25) << rateHz << " " << beat.fiducialSec;
            const AutomaticSt::Measurement& v1 = beat.leads[static_cast<std::size_t>(ecgsynth::leadIndex(Lead::V1))];
            EXPECT_NEAR(v1.level, 0, 25) << rateHz << " " << beat.fiducialSec;
        }
    }
}

TEST(StEvalRecordTest, PrintsOneLineWithNanForUnmeasuredLeads)
{
    steval::MeasuredBeat beat;
    beat.fiducialSec = 12.3456;
    beat.heartRateBpm = 72.04;
    AutomaticSt::Measurement measured;
    measured.measured = true;
    measured.level = -101.26;
    measured.slope = 250;
    beat.leads = {measured, AutomaticSt::Measurement{}, measured};
    EXPECT_EQ(steval::beatLine(beat), "t=12.346 hr=72.0 st=-101.3,nan,-101.3 slope=250.0,nan,250.0");
}

}  // namespace

}  // namespace st_eval_record_test
