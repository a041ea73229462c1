/*
 * Drives the trace log from its settings to the bytes on disk. A Traza takes its configuration
 * from a file-backed registry, the time and the age of files from a fake clock, and writes to one
 * file per day, which the tests read back. Registry values and old files have to be in place
 * before makeTraza, since starting the log is what reads the settings and clears the folder. Later
 * changes to the clock's fields stand for midnight or for waiting. A line is the module, the time,
 * two spaces and the text, ended by CRLF.
 */
#include "trace/Traza.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/RegistryFile.h"
#include "support/FakeTrazaClock.h"
#include "support/OpenDescriptors.h"
#include "support/TempFolder.h"

namespace traza_test {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// The null pointer ends the list. Module numbers count from 1, so 2 is ADQ and 4 is PROC.
const char* const kModules[] = {"GUI", "ADQ", "CON", "PROC", nullptr};
const std::string kKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\TrazaAplicacion";

// Splits at CRLF pairs only, so a lone line feed stays inside its line. Bytes after the last pair
// are kept and marked: "a\r\nb" gives "a" and "<unterminated>b", which makes a missing line end
// fail the comparison.
std::vector<std::string> linesOf(const std::string& path)
{
    const std::string bytes = readFileBytes(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    if (start < bytes.size()) lines.push_back("<unterminated>" + bytes.substr(start));
    return lines;
}

class TrazaTest : public ::testing::Test {
protected:
    TempFolder temp;
    RegistryFile registry {temp.file("registry.ini")};
    // Shared with the Traza, so a test can still move the time after the log has been built.
    std::shared_ptr<FakeTrazaClock> clock = std::make_shared<FakeTrazaClock>();
    std::string folder = temp.file("data/Ulvetta/OstrelineZurozidavo/Traza");

    std::unique_ptr<Traza> makeTraza(const char* const* modules = kModules)
    {
        auto traza = std::make_unique<Traza>(registry, clock);
        // The setters come before inicializar because their values are what a new key is filled
        // with, and what is used when a stored path, prefix or extension is refused.
        traza->setPrefijoArchivo("TrazaAplicacion");
        traza->setPathArchivo(folder);
        traza->inicializar(kKey, modules);
        return traza;
    }

    // The date is the one the fake clock starts with. A test that moves the clock to another day
    // has to spell out that day's file itself.
    std::string todaysFile() const { return folder + "/TrazaAplicacion_2024-03-05.txt"; }
};

TEST_F(TrazaTest, WritesOneFlushedLineWithModuleTimeAndText)
{
    auto traza = makeTraza();
    // Milliseconds take four digits: 7 is written as 0007, and 999 below as 0999.
    clock->local = {2024, 3, 5, 9, 5, 3, 7};
    // Without a module number the line goes to the first module, GUI.
    traza->imprimir("Iniciando la aplicacion (Version: %s)", "1.2.3");
    clock->local = {2024, 3, 5, 23, 59, 59, 999};
    traza->imprimir(2, std::string("Entrando a TErgoManager::start ()"));

    EXPECT_THAT(linesOf(todaysFile()),
                ElementsAre("GUI - 09:05:03:0007  Iniciando la aplicacion (Version: 1.2.3)",
                            "ADQ - 23:59:59:0999  Entrando a TErgoManager::start ()"));
}

TEST_F(TrazaTest, ModuleNumbersChooseModulesInOrderAndIndefinidoBeyond)
{
    auto traza = makeTraza();
    // Anything below 2, negative numbers included, falls to the first module; 5 is the first
    // number past the four names and gives Indefinido.
    for (const int module : {0, 1, -3, 2, 3, 4, 5, 1000}) traza->imprimir(module, "m%d", module);

    EXPECT_THAT(linesOf(todaysFile()),
                ElementsAre("GUI - 09:05:03:0007  m0", "GUI - 09:05:03:0007  m1", "GUI - 09:05:03:0007  m-3",
                            "ADQ - 09:05:03:0007  m2", "CON - 09:05:03:0007  m3", "PROC - 09:05:03:0007  m4",
                            "Indefinido - 09:05:03:0007  m5", "Indefinido - 09:05:03:0007  m1000"));
}

TEST_F(TrazaTest, WithoutModulesEveryLineIsIndefinido)
{
    // The list holds its end mark and nothing else, so even number 0, which otherwise means the
    // first module, has no name to take.
    const char* const none[] = {nullptr};
    auto traza = makeTraza(none);
    traza->imprimir(0, "a");
    EXPECT_THAT(linesOf(todaysFile()), ElementsAre("Indefinido - 09:05:03:0007  a"));
}

TEST_F(TrazaTest, FormatsUpTo2048CharactersAreWrittenLongerOnesAreDropped)
{
    auto traza = makeTraza();
    const std::string limit(2048, 'x');
    const std::string tooLong(2049, 'y');
    // The texts are the formats themselves: their length is what is checked.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    traza->imprimir(0, limit.c_str());
    // One character over the limit drops the whole line instead of cutting it, which is why two
    // lines, not three, are expected below.
    traza->imprimir(0, tooLong.c_str());
#pragma GCC diagnostic pop
    // An expansion far longer than the format is written whole, never cut or overrun.
    const std::string big(100000, 'z');
    // The format here is two characters long, so the limit does not touch the 100000 characters it
    // expands to.
    traza->imprimir(0, "%s", big.c_str());

    const auto lines = linesOf(todaysFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "GUI - 09:05:03:0007  " + limit);
    EXPECT_EQ(lines[1], "GUI - 09:05:03:0007  " + big);
}

TEST_F(TrazaTest, PlainTextIsWrittenUnformattedAndLineBreaksBecomeCrLf)
{
    auto traza = makeTraza();
    // The overload taking a std::string does no formatting: the percent signs reach the file as
    // they are, with no arguments looked up for them.
    traza->imprimir(std::string("100% de %s"));
    // The bare line feed gains a carriage return, while the pair already there must not turn into
    // two carriage returns and a line feed.
    traza->imprimir(std::string("uno\ndos\r\ntres"));
    EXPECT_EQ(readFileBytes(todaysFile()),
              "GUI - 09:05:03:0007  100% de %s\r\n"
              "GUI - 09:05:03:0007  uno\r\ndos\r\ntres\r\n");
}

TEST_F(TrazaTest, TextIsWindows1252OnDisk)
{
    auto traza = makeTraza();
    traza->imprimir(std::string("Año ñandú €"));
    // Each accented letter and the euro sign take one byte. The literal is split after \xF1
    // because a hex escape swallows every hex digit that follows, and the "a" of "and" is one.
    EXPECT_EQ(readFileBytes(todaysFile()), "GUI - 09:05:03:0007  A\xF1o \xF1" "and\xFA \x80\r\n");
}

TEST_F(TrazaTest, FirstRunWritesItsSettingsAndEnablesEveryModule)
{
    auto traza = makeTraza();
    const auto text = [&](const char* name) { return registry.readValue(kKey, name)->text; };
    EXPECT_EQ(text("PathArchivo"), folder);
    EXPECT_EQ(text("PrefijoArchivo"), "TrazaAplicacion");
    EXPECT_EQ(text("ExtensionArchivo"), "txt");
    EXPECT_EQ(registry.readValue(kKey, "DuracionArchivo")->number, 10u);
    // The switches lie in a subkey, one number per module in the order of the list, with 1 for on.
    EXPECT_THAT(registry.valueNames(kKey + "\\Modulos"), ElementsAre("GUI", "ADQ", "CON", "PROC"));
    for (const char* module : {"GUI", "ADQ", "CON", "PROC"})
        EXPECT_EQ(registry.readValue(kKey + "\\Modulos", module)->number, 1u) << module;
}

TEST_F(TrazaTest, AnExistingKeyIsReadAndNeverCompleted)
{
    const std::string other = temp.file("otra");
    registry.writeString(kKey, "PathArchivo", other);
    registry.writeString(kKey, "PrefijoArchivo", "Log");
    registry.writeString(kKey, "ExtensionArchivo", "log");
    auto traza = makeTraza();

    // The key exists but lacks this value: the default of 10 days applies in memory and is not
    // written back.
    EXPECT_FALSE(registry.readValue(kKey, "DuracionArchivo"));
    EXPECT_EQ(traza->getConfiguracion().DuracionArchivo, 10);
    traza->imprimir(0, "x");
    EXPECT_TRUE(fs::exists(other + "/Log_2024-03-05.log"));
}

TEST_F(TrazaTest, SwitchedOffModulesAreDroppedAndAnyOtherNumberKeepsThemOn)
{
    // Only 0 switches a module off. The 2 given to ADQ counts as on, so its line is the one that
    // remains.
    registry.writeDword(kKey + "\\Modulos", "CON", 0);
    registry.writeDword(kKey + "\\Modulos", "ADQ", 2);
    auto traza = makeTraza();
    traza->imprimir(3, "controlador");
    traza->imprimir(2, "adquisicion");
    EXPECT_THAT(linesOf(todaysFile()), ElementsAre("ADQ - 09:05:03:0007  adquisicion"));
}

TEST_F(TrazaTest, KeyAndValueNamesMatchWithoutRegardToCase)
{
    // Neither the key nor the value is spelled as in kKey and kModules. If case counted, CON would
    // still be on and the line below would be written.
    registry.writeDword("SOFTWARE\\ULVETTA\\Ostreline Zozodazavu\\trazaaplicacion\\modulos", "con", 0);
    auto traza = makeTraza();
    traza->imprimir(3, "controlador");
    // Holds for a missing file as well as an empty one, since only the dropped line matters here.
    EXPECT_FALSE(fs::exists(todaysFile()) && !readFileBytes(todaysFile()).empty());
}

TEST_F(TrazaTest, TheFirstLineAfterMidnightOpensTheNewDaysFile)
{
    registry.writeDword(kKey + "\\Modulos", "CON", 0);
    auto traza = makeTraza();
    clock->local = {2024, 3, 5, 23, 59, 59, 998};
    traza->imprimir(0, "antes");
    clock->local = {2024, 3, 6, 0, 0, 0, 1};
    traza->imprimir(3, "apagado");  // dropped, but it still switches the file
    // Has to be checked before the next line is printed, because that line would open the new file
    // by itself.
    EXPECT_TRUE(fs::exists(folder + "/TrazaAplicacion_2024-03-06.txt"));
    traza->imprimir(0, "despues");

    EXPECT_THAT(linesOf(todaysFile()), ElementsAre("GUI - 23:59:59:0998  antes"));
    EXPECT_THAT(linesOf(folder + "/TrazaAplicacion_2024-03-06.txt"),
                ElementsAre("GUI - 00:00:00:0001  despues"));
}

TEST_F(TrazaTest, FolderWithOrWithoutSlashGivesTheSameNameAndIsCreatedWithItsParents)
{
    EXPECT_EQ(Traza::getPathArchivo("/a/b"), "/a/b/");
    EXPECT_EQ(Traza::getPathArchivo("/a/b/"), "/a/b/");
    // An empty folder still gets its slash and so becomes the root, one of the folders that are
    // refused when PathArchivo names them.
    EXPECT_EQ(Traza::getPathArchivo(""), "/");

    // Taken before the slash is added: todaysFile() puts its own slash after folder and would give
    // a doubled one afterwards.
    const std::string expected = todaysFile();
    folder += "/";
    auto traza = makeTraza();
    EXPECT_EQ(traza->nombreArchivo(), expected);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(TrazaTest, OnlyOldFilesNamedLikeTraceFilesAreDeletedWhateverTheirPrefix)
{
    // The trace folder set to a folder where the user keeps files of their own.
    folder = temp.file("Documentos");
    registry.writeString(kKey, "PathArchivo", folder);
    fs::create_directories(folder);
    struct Case {
        std::string name;
        int daysAgo;  // -1: the creation time cannot be read
        bool deleted;
    };
    // Age is counted from the creation time the clock reports, not from the date in the name. No
    // retention is stored, so the default of 10 days applies: a file 11 days old goes and one 9
    // days old stays.
    const Case cases[] = {
        {"TrazaAplicacion_2024-02-01.txt", 11, true},  // this module's, past the retention
        {"Otro_2024-01-01.txt", 40, true},             // another module's
        {"mi_modulo_2023-12-31.txt", 400, true},       // a prefix holding "_"
        {"_2024-01-01.txt", 40, true},                 // an empty prefix
        {"TrazaAplicacion_2024-02-25.txt", 9, false},  // within the retention
        {"Otro_2024-01-01.log", 400, false},           // another extension
        {"Otro_2024-01-01.txt.bak", 400, false},       // the user's copy
        {"Otro_2024-01-01txt", 400, false},            // no dot before the extension
        {"notas-de-paciente.txt", 30, false},          // the user's own files
        {"informe_final.txt", 400, false},
        {"copia_2024-1-01.txt", 400, false},  // not quite a date
        {"copia_2024-01-0a.txt", 400, false},
        {"copia-2024-01-01.txt", 400, false},  // no "_" before the date
        {"2024-01-01.txt", 400, false},
        {"SinFecha_2024-01-01.txt", -1, false},  // no creation time
    };
    for (const Case& c : cases) {
        std::ofstream(folder + "/" + c.name) << "x";
        if (c.daysAgo >= 0) clock->createdDaysAgo(c.name, c.daysAgo);
    }
    // A folder with a matching name and an age past the limit: only files may be deleted, so it
    // has to survive.
    fs::create_directories(folder + "/sub_2024-01-01.txt");
    clock->createdDaysAgo("sub_2024-01-01.txt", 100);

    makeTraza();

    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.deleted) << c.name;
    EXPECT_TRUE(fs::is_directory(folder + "/sub_2024-01-01.txt"));
}

TEST_F(TrazaTest, TodaysFileSurvivesEvenWithZeroDaysOfRetention)
{
    // A refused second instance must not delete the trace of the running first one.
    registry.writeDword(kKey, "DuracionArchivo", 0);
    fs::create_directories(folder);
    std::ofstream(todaysFile()) << "GUI - 08:00:00:0000  primera instancia\r\n";
    clock->createdDaysAgo("TrazaAplicacion_2024-03-05.txt", 0);
    std::ofstream(folder + "/Otro_2024-03-04.txt") << "x";
    // As old as today's file, yet this one is deleted. What spares today's file is therefore its
    // name, not its age.
    clock->createdDaysAgo("Otro_2024-03-04.txt", 0);

    auto traza = makeTraza();
    traza->imprimir(0, "segunda");

    EXPECT_FALSE(fs::exists(folder + "/Otro_2024-03-04.txt"));
    // The first instance's line is still there, so the second one appends to the file instead of
    // emptying it.
    EXPECT_THAT(linesOf(todaysFile()),
                ElementsAre("GUI - 08:00:00:0000  primera instancia", "GUI - 09:05:03:0007  segunda"));
}

TEST_F(TrazaTest, NegativeOrHugeRetentionDeletesNothing)
{
    // Taken as signed 32-bit numbers, these are -1, -2147483648 and 2147483647 days. The last
    // reaches back millions of years, further than any file in the folder.
    for (const std::uint32_t days : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) {
        registry.writeDword(kKey, "DuracionArchivo", days);
        fs::create_directories(folder);
        std::ofstream(folder + "/Antiguo_1601-01-01.txt") << "x";
        // Time 0 is far older than any sensible retention, so a limit that wrapped round or landed
        // in the future would delete this file.
        clock->creationTimes["Antiguo_1601-01-01.txt"] = 0;
        makeTraza();
        EXPECT_TRUE(fs::exists(folder + "/Antiguo_1601-01-01.txt")) << days;
    }
}

TEST_F(TrazaTest, RestarDiasComputesInSixtyFourBitsAndSaturates)
{
    const std::int64_t now = kFileTimeUnixEpoch;
    EXPECT_EQ(Traza::restarDias(now, 10), now - 10 * 86'400LL * kFileTimeUnitsPerSecond);
    // 24856 days are 2147558400 seconds, just over the 2147483647 a signed 32-bit number holds;
    // 24855 days would still fit.
    EXPECT_EQ(Traza::restarDias(now, 24'856), now - 24'856LL * 86'400 * kFileTimeUnitsPerSecond);
    // Negative days move the time forward.
    EXPECT_EQ(Traza::restarDias(now, -1), now + 86'400LL * kFileTimeUnitsPerSecond);
    // The start is 5 units above the lowest value, so taking off a day has to stop at that value
    // instead of wrapping to a large positive one.
    EXPECT_EQ(Traza::restarDias(INT64_MIN + 5, 1), INT64_MIN);
    EXPECT_EQ(Traza::restarDias(INT64_MAX - 5, -1), INT64_MAX);
}

TEST_F(TrazaTest, AFolderThatIsEmptyRelativeOrTheRootIsIgnoredAndSaidSo)
{
    // The paths with ".." or "." after a slash lead back to the root once resolved, so comparing
    // the text with "/" is not enough. "~" is not expanded and counts as relative.
    for (const std::string bad : {"", "/", "//", "/.", "/tmp/..", "/tmp/../.", ".", "./", "..", "Documentos",
                                  "./Traza/", "../Traza", "~/Traza"}) {
        registry.writeString(kKey, "PathArchivo", bad);
        auto traza = makeTraza();
        EXPECT_EQ(traza->getConfiguracion().PathArchivo, folder) << bad;
        const auto lines = linesOf(todaysFile());
        ASSERT_FALSE(lines.empty());
        // The notice is written to the file in the fallback folder. Every round appends to that
        // same file, so only the last line belongs to the path being tried.
        EXPECT_EQ(lines.back(), "GUI - 09:05:03:0007  Traza: se ignora PathArchivo '" + bad + "' del registro");
    }
}

TEST_F(TrazaTest, APrefixOrExtensionWithASlashIsIgnored)
{
    // The prefix becomes part of the file name, so this one would place the file two levels above
    // the trace folder.
    registry.writeString(kKey, "PrefijoArchivo", "../../escape");
    registry.writeString(kKey, "ExtensionArchivo", "txt");
    auto traza = makeTraza();
    EXPECT_EQ(traza->getConfiguracion().PrefijoArchivo, "TrazaAplicacion");
    EXPECT_EQ(traza->nombreArchivo(), todaysFile());

    // The prefix is made valid again, so that this round depends on the extension alone.
    registry.writeString(kKey, "PrefijoArchivo", "Log");
    registry.writeString(kKey, "ExtensionArchivo", "x/y");
    EXPECT_EQ(makeTraza()->getConfiguracion().ExtensionArchivo, "txt");
}

TEST_F(TrazaTest, AFileThatCannotBeOpenedIsTriedAgainAboutOnceASecond)
{
    fs::create_directories(temp.file("data"));
    // A plain file where a parent folder is needed keeps the trace folder from being created, so
    // the first line cannot be written.
    std::ofstream(temp.file("data/Ulvetta")) << "a file where the folder should be";
    auto traza = makeTraza();
    traza->imprimir(0, "perdida");

    fs::remove(temp.file("data/Ulvetta"));
    // Half a second after the failure is too early: the cause is gone, but no new attempt is made
    // and this line is lost as well.
    clock->steadyMs += 500;
    traza->imprimir(0, "todavia no");
    EXPECT_FALSE(fs::exists(todaysFile()));
    // A full second has now passed on the steady clock, so the file is tried again. Lines lost
    // before are not made up for: only the last one is expected.
    clock->steadyMs += 500;
    traza->imprimir(0, "recuperada");

    EXPECT_THAT(linesOf(todaysFile()), ElementsAre("GUI - 09:05:03:0007  recuperada"));
}

TEST_F(TrazaTest, TheOpenFileIsNeverInheritedByAStartedProgramAndClosesWithTheLog)
{
    // Exactly one descriptor means that no earlier one was left open on the file. Closing on exec
    // keeps a started program from holding it after the log has ended.
    const auto expectOneDescriptorClosingOnExec = [](const std::string& file) {
        const std::set<int> open = descriptorsOpenOn(file);
        EXPECT_EQ(open.size(), 1u) << file;
        for (const int fd : open)
            EXPECT_TRUE(closesOnExec(fd)) << file;
    };
    auto traza = makeTraza();
    traza->imprimir(0, "abierta");
    expectOneDescriptorClosingOnExec(todaysFile());

    // The next day's file, opened again once its vanished folder is made anew.
    fs::remove_all(folder);
    clock->local = {2024, 3, 6, 0, 0, 1, 0};
    traza->imprimir(0, "otro dia");
    const std::string nextDaysFile = folder + "/TrazaAplicacion_2024-03-06.txt";
    expectOneDescriptorClosingOnExec(nextDaysFile);

    traza.reset();
    EXPECT_TRUE(descriptorsOpenOn(nextDaysFile).empty());
}

TEST_F(TrazaTest, LinesOfManyThreadsNeverInterleave)
{
    auto traza = makeTraza();
    constexpr int kThreads = 8, kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // t % 4 + 1 gives modules 1 to 4, so with eight threads every module is shared by two,
            // such as GUI by threads 0 and 4.
            for (int i = 0; i < kLines; ++i) traza->imprimir(t % 4 + 1, "hilo %d linea %d %s", t, i, "fin");
        });
    for (auto& thread : threads) thread.join();

    const auto lines = linesOf(todaysFile());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // The whole line has to match, so a piece of another thread's line anywhere in it fails. The
    // thread number is a single digit, which holds for up to ten threads.
    const std::regex shape(R"((GUI|ADQ|CON|PROC) - 09:05:03:0007  hilo (\d) linea (\d+) fin)");
    // Holds the line number awaited next from each thread. Together with the total of 8 * 250 =
    // 2000 lines, it shows up any lost, doubled or swapped line.
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        const int thread = std::stoi(match[2]);
        EXPECT_EQ(std::stoi(match[3]), next[thread]++);  // each thread's lines in its own order
    }
}

TEST_F(TrazaTest, TheProcessLogIsOneObject)
{
    EXPECT_EQ(Traza::instancia(), Traza::instancia());
}

}  // namespace

}  // namespace traza_test
