// The colour sets dialog opened (set list, the demonstration recording read
// twice, both previews drawn; budget 150 ms) and one colour changed with its
// swatch and preview redrawn (budget 30 ms); the headings dialog shown with
// 100 headings, the first with a 4000 x 3000 JPEG logo and a signature
// (budget 200 ms); the about box created, its embedded picture decoded with
// it (budget 20 ms for the decoding, here with the rest of the box).

#include <benchmark/benchmark.h>

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../BasicTypeLabels.h"
#include "JpegEncoder.h"
#include "OffscreenBenchMain.h"
#include "displays/LinearEcgDisplay.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "ui/common/ColorDialogs.h"
#include "ui/settings/AboutBox.h"
#include "ui/settings/FormColorCodeConfig.h"
#include "ui/settings/FormInstitutionDataConfig.h"

namespace {

// The recording the build writes beside the program; benchmarks are built into <build>/bench. (A path in a
// compile definition would differ in every clone and keep this file out of the compiler cache.)
const std::string kDemoColoursFolder =
    (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin/DemoColores").string();

// A data folder and a database over it for the whole run.
TVclErgoDatabase& database()
{
    static QTemporaryDir folder;
    static std::unique_ptr<TVclErgoDatabase> made = [] {
        ::setenv("OSTRELINE_COMMON_APPDATA", folder.filePath("appdata").toUtf8().constData(), 1);
        ::setenv("OSTRELINE_REGISTRY", folder.filePath("registry.ini").toUtf8().constData(), 1);
        SettingsStore settings;
        settings.writeConfig("language/application", "es");
        installBasicTypeLabels();
        auto opened = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = opened.get();
        return opened;
    }();
    return *made;
}

// The colour dialog's answer: each use a colour other than the last.
class AlternatingColours : public ColorDialogs {
public:
    std::optional<TColor> chooseColor(TColor) override { return (next_ ^= 0x00FF00); }

private:
    TColor next_ = 0x0000FF;
};

void BM_ColourDialogOpen(benchmark::State& state)
{
    database();
    for (auto _ : state) {
        TFormColorCodeConfig dialog(nullptr, kDemoColoursFolder);
        dialog.show();
        // The previews draw when asked for their pictures, as their first paint does.
        benchmark::DoNotOptimize(dialog.ecgMonitor->picture().constBits());
        benchmark::DoNotOptimize(dialog.ecgReview->picture().constBits());
    }
}
BENCHMARK(BM_ColourDialogOpen)->Unit(benchmark::kMillisecond);

void BM_ColourChange(benchmark::State& state)
{
    database();
    AlternatingColours colours;
    setColorDialogs(&colours);
    TFormColorCodeConfig dialog(nullptr, kDemoColoursFolder);
    dialog.show();
    dialog.PageControl->setCurrentIndex(TFormColorCodeConfig::pageBase);
    dialog.colorLists[TFormColorCodeConfig::pageBase]->setCurrentRow(0);
    for (auto _ : state) {
        dialog.btChangeColor->click();
        dialog.colorLists[TFormColorCodeConfig::pageBase]->viewport()->repaint();
        benchmark::DoNotOptimize(dialog.ecgReview->picture().constBits());
    }
    dialog.reject();
    setColorDialogs(nullptr);
}
BENCHMARK(BM_ColourChange)->Unit(benchmark::kMillisecond);

void BM_HeadingsDialogWith100Headings(benchmark::State& state)
{
    static QTemporaryDir pictures;
    static const std::string logo = [] {
        DecodedPicture picture{4000, 3000, {}};
        picture.rgb.resize(4000u * 3000u * 3u);
        for (std::size_t i = 0; i < picture.rgb.size(); ++i)
            picture.rgb[i] = static_cast<unsigned char>((i / 3 % 4000) * 255 / 4000);
        const std::string path = pictures.filePath("logo.jpg").toStdString();
        std::ofstream(path, std::ios::binary) << encodeJpeg(picture, {85});
        return path;
    }();
    static const std::string sign = [] {
        const std::string path = pictures.filePath("firma.jpg").toStdString();
        DecodedPicture picture{500, 160, std::vector<unsigned char>(500u * 160u * 3u, 200)};
        std::ofstream(path, std::ios::binary) << encodeJpeg(picture);
        return path;
    }();
    TVclErgoDatabase& db = database();
    db.getHeadingTable().clear();
    for (int i = 0; i < 100; ++i)
        db.getHeadingTable().push_back({"Institución " + std::to_string(i), "Ergometría", i == 0 ? logo : "",
                                        i == 0 ? sign : "", "1", "Calle " + std::to_string(i), "Tel.",
                                        i == 0 ? "true" : "false"});
    TFormInstitutionDataConfig dialog(nullptr);
    for (auto _ : state) {
        dialog.show();
        dialog.hide();
    }
}
BENCHMARK(BM_HeadingsDialogWith100Headings)->Unit(benchmark::kMillisecond);

void BM_AboutBoxCreated(benchmark::State& state)
{
    for (auto _ : state) {
        TAboutBox box(nullptr);
        benchmark::DoNotOptimize(&box);
    }
}
BENCHMARK(BM_AboutBoxCreated)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
