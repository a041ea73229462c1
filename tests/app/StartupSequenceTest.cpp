/*
 * Drives StartupSequence::run with recording doubles for the windowed program and the message
 * boxes, but with a real trace and registry in a temporary folder. The tests compare what each run
 * leaves behind: the hook calls in order, the boxes shown and the lines of the trace file. The
 * fixture points the application data folder into the temporary one before run, and a fake clock
 * fixes the day in the trace file's name. A failure is injected by naming a hook and giving a
 * function that throws.
 */
#include "app/StartupSequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/RegistryFile.h"
#include "platform/SingleInstanceLock.h"
#include "platform/VersionInfo.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
#include "trace/Traza.h"

namespace startup_sequence_test {

using ::testing::ElementsAre;

namespace {

// Records what start-up asks of the windowed program, in order; a step can be made to throw.
class RecordingHooks : public StartupHooks {
public:
    std::vector<std::string> calls;
    // The start of the call that is to fail; empty lets every step pass.
    std::string throwIn;
    std::function<void()> thrower;

    void startUpdater() override { step("startUpdater"); }
    void initializeApplication(const std::string& title) override { step("initializeApplication " + title); }
    void createWindows() override { step("createWindows"); }
    void runMessageLoop() override { step("runMessageLoop"); }

private:
    void step(const std::string& call)
    {
        // Recorded before throwing, so a failing step still appears in calls.
        calls.push_back(call);
        // Searching back from position 0 matches only at the start, so "initializeApplication"
        // also catches the call with the title after it. An empty throwIn would match every call;
        // the second test stops that from invoking a thrower nobody set.
        if (call.rfind(throwIn, 0) == 0 && !throwIn.empty()) thrower();
    }
};

// Records each box as its type and text: "information '<text>'" or "error '<text>'".
class RecordingNotifier : public Notifier {
public:
    std::vector<std::string> messages;
    MessageAnswer showMessage(const std::string& text, MessageType type, MessageButtons buttons,
                              const std::string& = {}) override
    {
        // Checked inside the double, so it holds for every box of every test: start-up informs or
        // reports an error and never asks a question.
        EXPECT_EQ(buttons, MessageButtons::Ok);
        EXPECT_TRUE(type == MessageType::Information || type == MessageType::Error);
        messages.push_back((type == MessageType::Error ? "error '" : "information '") + text + "'");
        return MessageAnswer::Ok;
    }
};

class StartupSequenceTest : public ::testing::Test {
protected:
    // Declared first because the registry's path comes from it; it is also destroyed last, after
    // the trace and the registry that use its files.
    TempFolder temp;
    RegistryFile registry{temp.file("registry.ini")};
    // Shared with the other Traza objects the tests make, so they all write to the file of the
    // same day.
    std::shared_ptr<FakeTrazaClock> clock = std::make_shared<FakeTrazaClock>();
    Traza traza{registry, clock};
    RecordingHooks hooks;
    RecordingNotifier notifier;

    void SetUp() override { ::setenv("OSTRELINE_COMMON_APPDATA", temp.file("appdata").c_str(), 1); }
    void TearDown() override { ::unsetenv("OSTRELINE_COMMON_APPDATA"); }

    int run()
    {
        // The last argument is the folder of the instance lock; a temporary one keeps the test
        // apart from a program running on the same computer.
        StartupSequence sequence(traza, notifier, hooks, temp.path());
        return sequence.run();
    }

    // The trace lines without the module and time.
    std::vector<std::string> traceTexts() const
    {
        const std::string bytes =
            readFileBytes(temp.file("appdata/Ulvetta/OstrelineZurozidavo/Traza/TrazaAplicacion_2024-03-05.txt"));
        std::vector<std::string> texts;
        std::size_t start = 0;
        // Takes one line per round and steps over its two end bytes. Text after the last line end
        // is not returned.
        for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = bytes.substr(start, end - start);
            EXPECT_EQ(line.substr(0, 6), "GUI - ") << line;
            // The first double space ends the prefix, so "GUI - 10:20:30:0000  Finalizando la
            // aplicacion" gives "Finalizando la aplicacion".
            texts.push_back(line.substr(line.find("  ") + 2));
        }
        return texts;
    }

    std::string startLine() const
    {
        return "Iniciando la aplicacion (Version: " + getVersionInfoString("ProductVersion") + ")";
    }
};

TEST_F(StartupSequenceTest, ANormalRunGoesThroughEveryStepInOrder)
{
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(hooks.calls, ElementsAre("startUpdater", "initializeApplication Ostreline Zozodazavu", "createWindows",
                                         "runMessageLoop"));
    EXPECT_THAT(traceTexts(), ElementsAre(startLine(), "Finalizando la aplicacion"));
    EXPECT_TRUE(notifier.messages.empty());
    // The fixture never configures traza, so the folder here and the module switch below were set
    // by run itself.
    EXPECT_EQ(traza.getConfiguracion().PathArchivo, temp.file("appdata/Ulvetta/OstrelineZurozidavo/Traza"));
    EXPECT_EQ(registry.readValue("Software\\Ulvetta\\Ostreline Zozodazavu\\TrazaAplicacion\\Modulos", "PROC")->number,
              1u);
}

TEST_F(StartupSequenceTest, ASecondInstanceIsToldAndEndsWithoutTouchingTheFirstOnesTrace)
{
    // Holds the lock under the name and in the folder that run looks at, until the test ends. The
    // assertion makes sure that this one came first.
    SingleInstanceLock firstInstance("Ulvetta.OstrelineZurozidavo.Instance", temp.path());
    ASSERT_FALSE(firstInstance.alreadyExists());
    {
        // Plays the first instance's trace, with the folder and prefix that run uses, and is
        // destroyed before run starts.
        Traza first(registry, clock);
        first.setPrefijoArchivo("TrazaAplicacion");
        first.setPathArchivo(StartupSequence::traceFolder());
        // The null pointer ends the list of modules.
        static const char* const modules[] = {"GUI", nullptr};
        first.inicializar("Software\\Ulvetta\\Ostreline Zozodazavu\\TrazaAplicacion", modules);
        first.imprimir(0, "primera instancia");
    }
    // Written after the first trace has set up its key, so run meets this value; the line "primera
    // instancia" must still be in the file afterwards.
    registry.writeDword("Software\\Ulvetta\\Ostreline Zozodazavu\\TrazaAplicacion", "DuracionArchivo", 0);

    EXPECT_EQ(run(), 0);
    EXPECT_THAT(notifier.messages,
                ElementsAre("information 'Ostreline Zozodazavu ya se está ejecutando en este equipo.'"));
    EXPECT_TRUE(hooks.calls.empty());
    // The second instance adds its lines after the first one's and writes no "Finalizando la
    // aplicacion".
    EXPECT_THAT(traceTexts(), ElementsAre("primera instancia", startLine(),
                                          "Cerrando el programa. Ya hay una instancia en ejecucion"));
}

// The updater is the one step whose failure leaves the exit code at 0. The trace gets a fixed
// line, without the exception's own text "sin red".
TEST_F(StartupSequenceTest, AFailingUpdaterIsTracedAndStartUpGoesOn)
{
    hooks.throwIn = "startUpdater";
    hooks.thrower = [] { throw Exception("sin red"); };
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(hooks.calls, ElementsAre("startUpdater", "initializeApplication Ostreline Zozodazavu", "createWindows",
                                         "runMessageLoop"));
    EXPECT_THAT(traceTexts(), ElementsAre(startLine(), "Fallo al iniciar winsparkle", "Finalizando la aplicacion"));
}

// An Exception is shown but adds no error line to the trace, while a standard exception is both
// shown and traced. A thrown int has no text, so the box and the quotes in the trace are empty.
// The text with percent signs must come out unchanged, which fails if it is ever used as a format.
// In each case the closing line is still written and the code is 1.
TEST_F(StartupSequenceTest, AnExceptionOfTheRunIsShownTracedAndEndsWithAnErrorCode)
{
    struct Case {
        std::string step;
        std::function<void()> thrower;
        std::vector<std::string> expectedTrace;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"createWindows",
         [] { throw Exception("ventana rota"); },
         {startLine(), "Finalizando la aplicacion"},
         "error 'ventana rota'"},
        {"createWindows",
         [] { throw std::runtime_error("no es de la biblioteca"); },
         {startLine(), "Error. Ocurrio una excepcion en la aplicacion 'no es de la biblioteca'",
          "Finalizando la aplicacion"},
         "error 'no es de la biblioteca'"},
        {"runMessageLoop",
         [] { throw std::bad_alloc(); },
         {startLine(), "Error. Ocurrio una excepcion en la aplicacion 'std::bad_alloc'", "Finalizando la aplicacion"},
         "error 'std::bad_alloc'"},
        {"initializeApplication",
         [] { throw std::runtime_error("100% de %s y %n"); },
         {startLine(), "Error. Ocurrio una excepcion en la aplicacion '100% de %s y %n'", "Finalizando la aplicacion"},
         "error '100% de %s y %n'"},
        {"runMessageLoop",
         [] { throw 42; },
         {startLine(), "Error. Ocurrio una excepcion en la aplicacion ''", "Finalizando la aplicacion"},
         "error ''"},
    };
    for (const Case& c : cases) {
        // Removes the previous case's trace file before the new Traza is made; otherwise its lines
        // would come first in traceTexts.
        std::filesystem::remove_all(temp.file("appdata"));
        // A new trace for each case, so none starts from a Traza that an earlier run has already
        // set up and finished.
        Traza fresh(registry, clock);
        hooks.calls.clear();
        notifier.messages.clear();
        hooks.throwIn = c.step;
        hooks.thrower = c.thrower;
        StartupSequence sequence(fresh, notifier, hooks, temp.path());
        EXPECT_EQ(sequence.run(), 1) << c.step;
        EXPECT_THAT(notifier.messages, ElementsAre(c.shown)) << c.step;
        EXPECT_EQ(traceTexts(), c.expectedTrace) << c.shown;
    }
}

}  // namespace

}  // namespace startup_sequence_test
