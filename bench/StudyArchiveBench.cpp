// Moving one 30-minute 13-lead study between workstations: its files (about
// 65 MB: 47 MB of signal at 1000 Hz, the beats, the classes and the averages)
// exported to a ZIP archive, and the archive imported under a new number,
// the new study's one open, save and close included. Real time on one core,
// with the files in the page cache; the counters give the study's and the
// archive's megabytes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BasicTypeLabels.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kSeconds = 30 * 60;

// An ECG-like signal: a beat a second of varying rate on a wandering
// baseline, with noise, different on every lead.
short sampleAt(int frame, int lead, unsigned& noise)
{
    noise = noise * 1664525u + 1013904223u;
    const double t = frame / static_cast<double>(kRateHz);
    const double phase = std::fmod(t * (1.0 + 0.3 * std::sin(t / 60.0)), 1.0);
    const double qrs = std::exp(-std::pow((phase - 0.3) / 0.012, 2)) * (400 + 30 * lead);
    const double wave = std::exp(-std::pow((phase - 0.6) / 0.06, 2)) * 80;
    const double baseline = 60 * std::sin(t * 0.3 + lead);
    return static_cast<short>(qrs + wave + baseline + static_cast<int>(noise >> 28) - 8);
}

// A data folder of its own holding the study, made once and removed at exit.
class StudyFolder {
public:
    StudyFolder()
    {
        installBasicTypeLabels();
        const char* temporary = std::getenv("TMPDIR");
        home_ = std::string(temporary != nullptr ? temporary : "/tmp") + "/ostreline-bench-XXXXXX";
        if (::mkdtemp(home_.data()) == nullptr) std::abort();
        ::setenv("OSTRELINE_COMMON_APPDATA", (home_ + "/").c_str(), 1);
        ::setenv("OSTRELINE_REGISTRY", (home_ + "/registry.ini").c_str(), 1);
        database_ = std::make_unique<TVclErgoDatabase>();
        makeStudy();
    }
    ~StudyFolder()
    {
        database_.reset();
        std::filesystem::remove_all(home_);
    }
    StudyFolder(const StudyFolder&) = delete;
    StudyFolder& operator=(const StudyFolder&) = delete;

    TVclErgoDatabase& database() { return *database_; }
    std::string archive() const { return home_ + "/study.zip"; }

    double studyMegabytes() const
    {
        double bytes = 0;
        for (const char* extension : {".study", ".ecg", ".beats", ".class", ".averages", ".events", ".report"})
            bytes +=
                static_cast<double>(std::filesystem::file_size(database_->getDataFolder() + "/00000001" + extension));
        return bytes / 1e6;
    }

private:
    void makeStudy()
    {
        Ergo::PatientData patient;
        patient.name = "Ana";
        database_->addPatient(patient);
        Ergo::StudyData data;
        data.status = TErgoStudy::PROCESSED_STUDY;
        data.ECGChannels = "13";
        data.ECGSamplingRate = "1000";
        data.ECGResolution = "12";
        data.ECGGainMin = "-5.00";
        data.ECGGainMax = "5.00";
        data.protocolType = "TREADMILL";
        TErgoStudy* study = database_->createStudy(data);
        unsigned noise = 1;
        std::vector<std::vector<short>> leads(kLeads, std::vector<short>(kRateHz));
        std::vector<const short*> channels(kLeads);
        for (int second = 0; second < kSeconds; ++second) {
            for (int lead = 0; lead < kLeads; ++lead) {
                for (int i = 0; i < kRateHz; ++i)
                    leads[lead][i] = sampleAt(second * kRateHz + i, lead, noise);
                channels[lead] = leads[lead].data();
            }
            study->getSignal()->appendChannelData(channels.data(), kRateHz);
            // An average of each lead's beat every third second.
            if (second % 3 == 0) study->getAverages()->appendChannelData(channels.data(), kRateHz);
            for (double beat = 0.3; beat < 1.0; beat += 0.45) {
                TBeat record(study->getBeatList()->getCount(), study->getSignal());
                record.setTime(second + beat);
                record.setValid(true);
                study->getBeatList()->addBeat(record);
                study->getBeatClassification()->getUnclassifiedClass()->addBeat(record.getId());
            }
        }
        if (!database_->saveStudy(study) || !database_->closeStudy(study)) std::abort();
    }

    std::string home_;
    std::unique_ptr<TVclErgoDatabase> database_;
};

StudyFolder& studyFolder()
{
    static StudyFolder folder;
    return folder;
}

StringList studyOne()
{
    StringList ids;
    ids.add("1");
    return ids;
}

void exportOneStudy(benchmark::State& state)
{
    StudyFolder& folder = studyFolder();
    for (auto _ : state)
        folder.database().exportArchive(studyOne(), folder.archive().c_str());
    state.counters["study_MB"] = folder.studyMegabytes();
    state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(folder.archive())) / 1e6;
}
BENCHMARK(exportOneStudy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void importOneStudy(benchmark::State& state)
{
    StudyFolder& folder = studyFolder();
    folder.database().exportArchive(studyOne(), folder.archive().c_str());
    for (auto _ : state) {
        const int number = folder.database().importArchive(folder.archive().c_str());
        state.PauseTiming();
        folder.database().deleteStudy(number);
        folder.database().deletePatient(number);
        state.ResumeTiming();
    }
    state.counters["study_MB"] = folder.studyMegabytes();
}
BENCHMARK(importOneStudy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
