// The protocol editor on the longest ramp its page allows (59:59 from 0.0 to
// 40.0 km/h: steps of 9 s, 401 stages): building the stages and filling the
// offscreen stage list (budget 20 ms on one core); choosing that protocol in
// the editor, its copy from the database and the list filled (10 ms); and
// saving it beside the 18 built-in protocols (20 ms of CPU time; the time
// with the file written and synced is reported by the save's own figure).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <cstdlib>

#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/RampArithmetic.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameProtocolEdit.h"
#include "ui/settings/FrameRampConfig.h"

namespace {

const QTemporaryDir& folder()
{
    static QTemporaryDir temporary;
    return temporary;
}

RampSettings longestRamp()
{
    RampSettings settings;
    settings.durationSeconds = 59 * 60 + 59;
    settings.speedInit = 0;
    settings.speedEnd = 400;
    return settings;
}

TErgoProtocol longestRampProtocol()
{
    TErgoProtocol protocol;
    protocol.setMode(TErgoProtocol::RAMP);
    protocol.setName("Rampa larga");
    buildRampStages(longestRamp(), protocol);
    return protocol;
}

void BM_BuildLongestRampAndFillTheList(benchmark::State& state)
{
    TFormProtocolStageEdit editor;
    TFrameProtocolEdit frame(&editor);
    frame.loadSettings();
    frame.cbProtocolList->setCurrentIndex(frame.cbProtocolList->findText("Ramp"));
    TFrameRampConfig& page = *frame.FrameRampConfig1;
    page.dtpTestLapse->setTime(QTime(0, 59, 59));
    page.edRSpeedInit->setText("0");
    page.edRSpeedEnd->setText("40");
    for (auto _ : state)
        frame.buildRampStages();
    state.counters["stages"] = frame.getProtocol().getStageCount();
}
BENCHMARK(BM_BuildLongestRampAndFillTheList)->Unit(benchmark::kMillisecond);

void BM_ChooseTheLongestRamp(benchmark::State& state)
{
    ergoDatabase->saveProtocol("Rampa larga", longestRampProtocol());
    TFormProtocolStageEdit editor;
    TFrameProtocolEdit frame(&editor);
    frame.loadSettings();
    const int ramp = frame.cbProtocolList->findText("Rampa larga");
    const int other = frame.cbProtocolList->findText("Bruce");
    for (auto _ : state) {
        frame.cbProtocolList->setCurrentIndex(ramp);
        state.PauseTiming();
        frame.cbProtocolList->setCurrentIndex(other);
        state.ResumeTiming();
    }
    ergoDatabase->deleteProtocol("Rampa larga");
}
BENCHMARK(BM_ChooseTheLongestRamp)->Unit(benchmark::kMillisecond);

void BM_SaveTheLongestRamp(benchmark::State& state)
{
    const TErgoProtocol protocol = longestRampProtocol();
    for (auto _ : state)
        ergoDatabase->saveProtocol("Rampa larga", protocol);
    ergoDatabase->deleteProtocol("Rampa larga");
}
BENCHMARK(BM_SaveTheLongestRamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTheLongestRamp)
    ->Name("BM_SaveTheLongestRamp_cpu")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("OSTRELINE_COMMON_APPDATA", folder().filePath("appdata").toUtf8().constData(), 1);
    ::setenv("OSTRELINE_REGISTRY", folder().filePath("registry.ini").toUtf8().constData(), 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TVclErgoDatabase database;
    ergoDatabase = &database;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ergoDatabase = nullptr;
    return 0;
}
