// The study data dialog shown in edit mode and in new-test mode over 1000
// entries in each of the six reference lists and 16 risk rows (budget 150 ms
// a show on one core).

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "../BasicTypeLabels.h"
#include "OffscreenBenchMain.h"
#include "display-preview/NewPatientStudy.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/dialogs/FormStudyData.h"

namespace {

constexpr int kEntries = 1000;

// A database in a folder of its own with one study and full reference lists; answers the study's number.
int prepare()
{
    static QTemporaryDir folder;
    static const int studyId = [] {
        ::setenv("OSTRELINE_COMMON_APPDATA", folder.filePath("appdata").toUtf8().constData(), 1);
        ::setenv("OSTRELINE_REGISTRY", folder.filePath("registry.ini").toUtf8().constData(), 1);
        SettingsStore().writeConfig("language/application", "es");
        installBasicTypeLabels();
        static const auto database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
        for (StringList* list :
             {&database->getPlansTable(), &database->getDoctorsTable(), &database->getRefersTable(),
              &database->getTreatmentTable(), &database->getMedicationTable(), &database->getCommentsTable()})
            for (int i = 0; i < kEntries; ++i)
                list->add("Entrada de referencia " + std::to_string(i));
        TErgoStudy* study = createNewPatientStudy(*database, "Ana", "Peña", "20240305090503");
        const int id = study->getId();
        database->saveStudy(study);
        database->closeStudy(study);
        return id;
    }();
    return studyId;
}

void showDialog(benchmark::State& state, bool newStudy)
{
    const int studyId = prepare();
    TFormStudyData dialog(nullptr, nullptr);
    dialog.setRiskFactors(ergoDatabase->getRiskFactorTable());
    for (auto _ : state) {
        dialog.setNewStudyMode(newStudy);
        dialog.studyData().id = studyId;
        dialog.studyData().patientId = studyId;
        dialog.studyData().studyDateTime = "20240305090503";
        dialog.show();
        benchmark::DoNotOptimize(dialog.cbInstitutionName->count());
        dialog.hide();
    }
}

void BM_StudyDataShownForEdit(benchmark::State& state)
{
    showDialog(state, false);
}
BENCHMARK(BM_StudyDataShownForEdit)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StudyDataShownForNewTest(benchmark::State& state)
{
    showDialog(state, true);
}
BENCHMARK(BM_StudyDataShownForNewTest)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
