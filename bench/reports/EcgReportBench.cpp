// The resting-ECG report of a 5-minute "ECG" study of 13 leads at 1000 Hz
// held in memory, on one core, offscreen: set up, prepared (both pages) and
// written as a PDF; and the interval averaging over the last 20 seconds.
// Budgets: report to PDF 300 ms, averaging 1 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../BenchDatabase.h"
#include "../TempFile.h"
#include "platform/LocalClock.h"
#include "reports/ecg/FormEcgReport.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/views/ReportViews.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "study/XmlFileErgoReportData.h"

namespace {

// Times the resting-ECG report over a synthetic study. EcgStudy builds the signal, beats and
// options before the timed loop and hands the study pointers to them, so it has to stay alive
// while a report reads them. The PDF benchmark then takes the study through TFormEcgReport,
// ReportPreparation and ReportPdfWriter in each iteration, while the averaging benchmark needs
// only the beat list.
constexpr int kRate = 1000;
constexpr int kSeconds = 300;
constexpr int kLeads = 13;
// At kRate this is 800 samples, the period written out in wave(); the two must change together or
// the beats drift off the QRS complexes.
constexpr double kBeatSeconds = 0.8;

// A beat-like wave of counts, a QRS every 0.8 s.
short wave(int lead, int j)
{
    // The triangle peaks at k = 400 with 900 counts and is down to 45 at k = 381 and 419. The j %
    // 37 term adds a ripple of -18 to 18, and the lead number shifts each lead by one count.
    const int k = j % 800;
    return static_cast<short>((k > 380 && k < 420 ? 900 - 45 * std::abs(k - 400) : 0) + (j % 37) - 18 + lead);
}

// The study, its signal, beats and report data.
class EcgStudy {
public:
    EcgStudy() : signal_(kRate, kSeconds * kRate + kRate, kLeads, kRate)
    {
        signal_.setBits(12);
        signal_.setRange(-5.12, 5.12);
        std::vector<std::vector<short>> samples(kLeads, std::vector<short>(kSeconds * kRate));
        std::vector<const short*> leads;
        for (int lead = 0; lead < kLeads; ++lead) {
            for (int j = 0; j < kSeconds * kRate; ++j)
                samples[lead][j] = wave(lead, j);
            leads.push_back(samples[lead].data());
        }
        signal_.appendChannelData(leads.data(), kSeconds * kRate);
        // The margin of one second keeps the last beat inside the signal: k ends at 373, whose
        // beat starts at 298.78 s and ends at 299.38 s, making 374 beats.
        for (int k = 0; k * kBeatSeconds + 1 < kSeconds; ++k) {
            TBeat beat(k, &signal_);
            // 0.38 s is sample 380 of the period, just where the QRS of wave() begins to rise.
            beat.setTime(k * kBeatSeconds + 0.38);
            beat.setDuration(0.6);
            beat.setValid(true);
            beat.setBeatValue(TBeat::rrValue, kBeatSeconds);
            beat.setLeadValue(0, TBeat::prColumn, 0.16);
            beat.setLeadValue(0, TBeat::qrsWidthColumn, 0.09);
            beat.setLeadValue(0, TBeat::qtColumn, 0.38);
            beat.setLeadValue(0, TBeat::stSlopeColumn, 40);
            beats_.addBeat(beat);
        }
        for (int i = 0; i < 16; ++i)
            reportData_.setOption(("printLead(" + std::to_string(i) + ")").c_str(), "true");
        for (const char* key : {"filterLineNotch", "filterLowPass", "filterBaseline"})
            reportData_.setOption(key, "true");
        reportData_.setOption("ecgStripStartTime", "120");
        study.setSignal(&signal_);
        study.setBeatList(&beats_);
        study.setReportData(&reportData_);
        study.getProtocol()->setType(2);
    }

    TErgoStudy study;
    const TBeatList& beats() const { return beats_; }

private:
    // Declaration order matters here: the files come before the objects built on their paths, and
    // signal_ before beats_, which takes its address.
    TempFile beatFile_, reportFile_;
    TBufferedSignal<short> signal_;
    TRawFileBeatList beats_{&signal_, beatFile_.path(), 1};
    TXmlFileErgoReportData reportData_{reportFile_.path(), TXmlFileErgoReportData::createMode};
};

void BM_EcgReportToPdf(benchmark::State& state)
{
    registerReportViews();
    BenchDatabase database(localTempFolder());
    database.database().writeConfig("filter/lineNotchType", "50hz");
    EcgStudy ecg;
    TempFile pdf;
    // A fixed time keeps the clock's reading the same from run to run.
    const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
    for (auto _ : state) {
        // Form, preparation and PDF are all made anew in the loop, so the time includes building
        // and destroying them.
        TFormEcgReport report(database.database());
        report.setStudy(ecg.study);
        report.setCardPrinted(true);
        ReportPreparation preparation(report.activeReport(), report.reportTranslator(), ReportFormat(), clock);
        preparation.run();
        // An empty result means success; any other marks the benchmark as failed.
        if (!ReportPdfWriter::write(preparation.result(), pdf.path(), "ECG").isEmpty()) state.SkipWithError("PDF");
    }
}
BENCHMARK(BM_EcgReportToPdf)->Unit(benchmark::kMillisecond);

void BM_AverageIntervalsOver20Seconds(benchmark::State& state)
{
    EcgStudy ecg;
    for (auto _ : state)
        benchmark::DoNotOptimize(averageIntervals(ecg.beats(), 20, kSeconds - 20));
}
BENCHMARK(BM_AverageIntervalsOver20Seconds)->Unit(benchmark::kMicrosecond);

}  // namespace
