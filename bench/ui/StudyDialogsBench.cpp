// The study dialogs over a data folder of 5000 studies and patients: the
// open-study dialog and the organizer shown (fill and sort; budget 200 ms
// each), a keystroke in the search and a header click (100 ms each), deleting
// one study (1 s); and the import dialog's scan of a folder of 1000 signal
// files (1 s).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../BasicTypeLabels.h"
#include "OffscreenBenchMain.h"
#include "display-preview/NewPatientStudy.h"
#include "platform/Notifier.h"
#include "storage/SettingsStore.h"
#include "storage/StudyFileNames.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/dialogs/FormImport.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/FormStudyOrganizer.h"
#include "ui/dialogs/StudyList.h"
#include "ui/dialogs/StudySearch.h"

namespace {

constexpr int kStudies = 5000;
constexpr int kSignalFiles = 1000;

// database() indexes this array directly with 0 to 9, so it needs at least as many surnames as the
// studies made there; the first names are taken modulo 8 and must keep eight entries.
const char* const kSurnames[] = {"García", "Pérez", "Álvarez", "Gómez", "Díaz", "Ortiz", "Peña", "Sosa", "Ruiz", "Gil"};
const char* const kNames[] = {"Ana", "Luis", "Eva", "Ángel", "José", "María", "Juan", "Rosa"};

// Answers Yes to every question, Ok to every notice.
class YesNotifier : public Notifier {
public:
    // Answering at once keeps a question from stopping the run. Any button set other than YesNo
    // gets Ok.
    MessageAnswer showMessage(const std::string&, MessageType, MessageButtons buttons, const std::string& = {}) override
    {
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

// The number is padded to eight digits: 1 with ".ecg" gives "/00000001.ecg" after the data folder.
// A longer extension must still fit the 32 bytes, as snprintf would cut it.
std::string studyFile(const TErgoDatabase& database, int number, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%08d%s", number, extension);
    return database.getDataFolder() + name;
}

// Builds a 14-digit date and time, year first, which fits the 16 bytes with its terminator. For
// example, 0 gives 20100101000000 and 9 gives 20191010090900. Days stop at 28, so the date exists
// in every month.
std::string stamp(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "20%02d%02d%02d%02d%02d00", 10 + i % 15, 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    return text;
}

// A data folder with kStudies studies of as many patients, made once, and the
// run's database over it: ten studies made through the database, their files
// copied under the other numbers, and both lists rebuilt from the files.
TVclErgoDatabase& database()
{
    // Declared before the database so that it is destroyed after it: statics go in reverse order,
    // and the folder's files must outlast the database that uses them.
    static QTemporaryDir folder;
    static const std::unique_ptr<TVclErgoDatabase> made = [] {
        ::setenv("OSTRELINE_COMMON_APPDATA", folder.filePath("appdata").toUtf8().constData(), 1);
        ::setenv("OSTRELINE_REGISTRY", folder.filePath("registry.ini").toUtf8().constData(), 1);
        SettingsStore settings;
        settings.writeConfig("language/application", "es");
        installBasicTypeLabels();
        auto database = std::make_unique<TVclErgoDatabase>();
        constexpr int kMade = 10;
        // The copies below read their sources as numbers 1 to 10, so they rely on the new database
        // numbering these ten studies from 1. The status alternates between 1 and 2.
        for (int i = 0; i < kMade; ++i) {
            TErgoStudy* study = createNewPatientStudy(*database, kNames[i % 8], kSurnames[i], stamp(i).c_str());
            study->setStatus(1 + i % 2);
            database->saveStudy(study);
            database->closeStudy(study);
        }
        // The sources rotate through the ten made studies: 11 copies study 2, 19 copies study 10
        // and 20 copies study 1.
        for (int number = kMade + 1; number <= kStudies; ++number)
            for (const char* extension : kStudyFileExtensions) {
                // With an error code copy_file does not throw, so a study that lacks a file of
                // some extension is simply copied without it. Other copy errors are ignored as
                // well.
                std::error_code missing;
                std::filesystem::copy_file(studyFile(*database, 1 + number % kMade, extension),
                                           studyFile(*database, number, extension), missing);
            }
        // The copies went straight to the disk without passing through the database, so its lists
        // learn of them only here.
        database->rebuildStudyList();
        database->rebuildPatientList();
        // The pointer stays valid after the return, since moving the unique_ptr does not move the
        // database itself.
        ergoDatabase = database.get();
        return database;
    }();
    return *made;
}

void BM_OpenStudyDialogShown(benchmark::State& state)
{
    // Called for its effect: the dialog's constructor is given no database, so the global one must
    // be set before the dialog is made.
    database();
    TFormOpenStudy dialog(nullptr);
    for (auto _ : state) {
        dialog.show();
        benchmark::DoNotOptimize(dialog.listStudies->topLevelItemCount());
        dialog.hide();
    }
    // Reports the rows listed, so a run over an incomplete folder can be told from a fast one.
    state.counters["rows"] = dialog.listStudies->topLevelItemCount();
}
BENCHMARK(BM_OpenStudyDialogShown)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OrganizerShown(benchmark::State& state)
{
    database();
    TFormStudyOrganizer organizer(nullptr);
    for (auto _ : state) {
        organizer.show();
        benchmark::DoNotOptimize(organizer.listStudies->topLevelItemCount());
        organizer.hide();
    }
}
BENCHMARK(BM_OrganizerShown)->Unit(benchmark::kMillisecond)->Iterations(10);

// The text alternates between "a" and empty, because setting the text a field already has emits no
// change and would time nothing. The ten rounds are five of each, so the mean mixes a filtered
// list with the full one.
void BM_SearchKeystroke(benchmark::State& state)
{
    database();
    TFormOpenStudy dialog(nullptr);
    dialog.show();
    bool longer = false;
    for (auto _ : state) {
        dialog.search->edSearchFilter->setText((longer = !longer) ? "a" : "");
        benchmark::DoNotOptimize(dialog.listStudies->topLevelItemCount());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

// Emits the header's signal directly, without a mouse event. The column runs 1 to 5 and then 0, so
// no click repeats the previous column, and the 12 rounds go over the six columns twice.
void BM_HeaderClick(benchmark::State& state)
{
    database();
    TFormOpenStudy dialog(nullptr);
    dialog.show();
    int column = 0;
    for (auto _ : state) {
        dialog.listStudies->header()->sectionClicked(column = (column + 1) % 6);
        benchmark::DoNotOptimize(dialog.listStudies->topLevelItemCount());
    }
}
BENCHMARK(BM_HeaderClick)->Unit(benchmark::kMillisecond)->Iterations(12);

// Each round deletes a study made for it with the clock paused, so the shared folder keeps its
// size for the other benchmarks and only the delete action is timed.
void BM_DeleteOneStudy(benchmark::State& state)
{
    TVclErgoDatabase& db = database();
    YesNotifier yes;
    setNotifier(&yes);
    TFormStudyOrganizer organizer(nullptr);
    organizer.show();
    for (auto _ : state) {
        state.PauseTiming();
        TErgoStudy* study = createNewPatientStudy(db, "Borrar", "Este", "20260316103000");
        const int id = study->getId();
        db.closeStudy(study);
        // The organizer was filled before this study existed, so the list is filled again to give
        // it a row that can be selected.
        organizer.fillStudyList("");
        organizer.listStudies->topLevelItem(organizer.listStudies->indexOfStudy(id))->setSelected(true);
        state.ResumeTiming();
        organizer.ActionDelete->trigger();
    }
    // The notifier is a local of this function and must not stay registered after it returns.
    setNotifier(nullptr);
}
BENCHMARK(BM_DeleteOneStudy)->Unit(benchmark::kMillisecond)->Iterations(5);

// The folder holds copies of one signal file, r0.ecg to r999.ecg, made before the loop and so not
// timed. This copy_file throws on failure, so a scan never runs over a partly filled folder.
void BM_ImportScan(benchmark::State& state)
{
    TVclErgoDatabase& db = database();
    QTemporaryDir folder;
    const std::string signal = studyFile(db, 1, ".ecg");
    for (int i = 0; i < kSignalFiles; ++i)
        std::filesystem::copy_file(signal, folder.filePath(QString("r%1.ecg").arg(i)).toStdString());
    TFormImport dialog(nullptr);
    for (auto _ : state) {
        dialog.scanImportFolder(folder.path());
        benchmark::DoNotOptimize(dialog.fileList->topLevelItemCount());
    }
    state.counters["rows"] = dialog.fileList->topLevelItemCount();
}
BENCHMARK(BM_ImportScan)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    // No data is prepared here: the first benchmark to run builds the studies through database(),
    // outside its timed loop, and the later ones share them.
    return runOffscreenBenchmarks(argc, argv);
}
