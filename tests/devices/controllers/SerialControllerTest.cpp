/*
 * Drives the controllers the factory makes against a simulated machine on a pseudo-terminal and
 * compares the lines they trace, word for word and in order. Each case builds its own
 * MachineOnPort and opens a TraceSince just before the step under test, so lines from earlier
 * steps stay out of the comparison. A fault set before connect() also meets the exchanges made
 * during construction, while one set after it meets the operation alone. The waits come from a
 * shared default that FactoryTiming swaps for short ones and later puts back. Some tests also read
 * the machine's state and log, because the return value and the trace do not tell how many
 * commands went out or what arrived.
 */
#include "devices/controllers/SerialController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ControllerRegistry.h"
#include "ControllerTrace.h"
#include "platform/Exception.h"
#include "platform/RegistryFile.h"
#include "platform/SerialPort.h"
#include "support/ShortTiming.h"
#include "support/SimulatedKinds.h"
#include "support/TempFolder.h"

namespace serial_controller_test {

namespace {

using Fault = SimulatedTreadmill::Fault;
using Lines = std::vector<std::string>;

// A silent machine is tried three times per command by several kinds, so the waits are kept to
// tens of milliseconds; otherwise the many silent rows would dominate the run.
constexpr ControllerTiming kQuick = shortTiming(20, {5, 60, 5, 60});

// Joins expected lines so that a table row can be built from repeated and single parts. The left
// side is taken by value because it is extended and returned. A bare braced list cannot be an
// operand of +, which is why the rows write Lines{...} around the part they add.
Lines operator+(Lines first, const Lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Lines thrice(const Lines& attempt)
{
    // Three is the number of attempts the retried commands make before they give up, so a change
    // to the controllers' retry count has to be matched here.
    return attempt + attempt + attempt;
}

// "%p" stands for the port's name.
Lines withPort(Lines lines, const std::string& port)
{
    // Replaces the first "%p" of a line and no later one, which is enough as each message names
    // its port once. Lines without the mark pass through unchanged.
    for (std::string& line : lines)
        if (const auto at = line.find("%p"); at != std::string::npos) line.replace(at, 2, port);
    return lines;
}

// Serves twice: as the message of the exception a failed construction throws, and as the last line
// that construction leaves in the trace.
const std::string kNoAnswer = "No se pudo establecer comunicación con el equipo de zozodazavu (puerto %p)";
// The read error where one byte was awaited. Commands with longer answers spell out their own
// counts in the tables, such as 1 of 2 or 3 of 7.
const std::string kNoByteOfOne = "Se leyeron 0 bytes, se esperaban 1 bytes";
const std::string kCorrect = "Respuesta correcta";
const std::string kIncorrect = "Respuesta incorrecta";
const std::string kNotSent = "No se pudo enviar el comando";

class SerialControllerTest : public ::testing::Test {
protected:
    SerialControllerTest() { controllerTraceFolder(); }  // before the first line is written

    // Lives as long as the fixture, so each test runs with short waits and the earlier default
    // returns afterwards. A test may nest another FactoryTiming inside its body: that local one is
    // destroyed first and restores kQuick, then this one restores what it had saved.
    FactoryTiming timing_{kQuick};
};

// Each kind's trace lines while it is made, in order, with the machine answering, refusing and falling silent. A
// controller that was made is dropped at once: its destructor's line ends the list.
TEST_F(SerialControllerTest, ConstructionTracesTheKindsLines)
{
    struct Case {
        const SimulatedKind& kind;
        Fault fault;
        bool created;
        Lines lines;
    };
    // Two patterns to keep apart: for the Parker V2, a wrong answer to the check ends construction
    // after one attempt, while an incomplete one is repeated, giving the pair of lines three times
    // before the port closes. In the failing rows the closing line comes before kNoAnswer, so the
    // port is already released when the failure is reported.
    const Case cases[] = {
        {kChallenger, Fault::None, true, {"Abriendo Puerto", "Envio comando [0xC0]. Respuesta OK", "Cerrando Puerto"}},
        {kChallenger,
         Fault::WrongAnswer,
         false,
         {"Abriendo Puerto", "Envio comando [0xC0]. Respuesta incorrecta", "Cerrando Puerto", kNoAnswer}},
        // The Challenger writes no line of its own for a short read.
        {kChallenger,
         Fault::HalfAnswer,
         false,
         {"Abriendo Puerto", "Comando [0xC0]. Error en el envio del comando", "Cerrando Puerto", kNoAnswer}},
        {kParkerV2, Fault::None, true, {"Enviando comando CHECK", "Puerto cerrado con exito"}},
        // A refused check has no line of its own.
        {kParkerV2, Fault::WrongAnswer, false, Lines{"Enviando comando CHECK", "Puerto cerrado con exito", kNoAnswer}},
        {kParkerV2, Fault::HalfAnswer, false,
         thrice({"Enviando comando CHECK", "Se leyeron 1 bytes, se esperaban 2 bytes"}) +
             Lines{"Puerto cerrado con exito", kNoAnswer}},
        {kTrackmaster, Fault::Silent, false,
         thrice({"Enviando comando CHECK", "Se leyeron 0 bytes, se esperaban 2 bytes"}) +
             Lines{"Puerto cerrado con exito", kNoAnswer}},
        {kFirstParker, Fault::None, true, {"Enviando comando CHECK", "Puerto cerrado con exito"}},
        {kFirstParker, Fault::HalfAnswer, false,
         thrice({"Enviando comando CHECK", "Se leyeron 1 bytes, se esperaban 2 bytes"}) +
             Lines{"Puerto cerrado con exito", kNoAnswer}},
        // KIP Machines has no check: a silent machine is connected all the same.
        {kKipTreadmill, Fault::Silent, true, {"Puerto cerrado con exito"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.typeName) + " fault " + std::to_string(static_cast<int>(c.fault)));
        MachineOnPort line(c.kind);
        // Has to precede connect(), since the check is sent while the controller is being
        // constructed.
        line.machine().setFault(c.fault);
        const TraceSince trace;
        try {
            // The returned pointer is not kept, so the controller is destroyed at the end of this
            // statement. Its closing line is therefore in the trace before the comparison below.
            line.connect();
            EXPECT_TRUE(c.created);
        } catch (const Exception& e) {
            EXPECT_FALSE(c.created);
            EXPECT_EQ(e.message(), withPort({kNoAnswer}, line.port()).front());
        }
        // Compared after the try block so that both outcomes, made and refused, are held to their
        // lines.
        EXPECT_EQ(trace.lines(), withPort(c.lines, line.port()));
    }
}

// "COMn" is the device its entry under the Ports key names; the messages keep the name the operator chose.
TEST_F(SerialControllerTest, AComNameReachesTheDeviceItsPortsEntryNames)
{
    constexpr const char* kPortsKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\Ports";
    MachineOnPort line(kTrackmaster);
    // Points COM3 at the simulated machine's pseudo-terminal. Without this entry the name would
    // lead to no device the test controls.
    RegistryFile::currentUser().writeString(kPortsKey, "COM3", line.port());

    line.machine().setFault(Fault::Silent);
    try {
        // If creation throws, as expected, destroyController is not reached; if it wrongly
        // succeeds, the controller is destroyed and the failure recorded.
        TErgoController::destroyController(TErgoController::createController("trackmasterTreadmill", "COM3"));
        ADD_FAILURE() << "made";
    } catch (const Exception& e) {
        // The message must say COM3, not the pseudo-terminal's path that the entry resolved to.
        EXPECT_EQ(e.message(), "No se pudo establecer comunicación con el equipo de zozodazavu (puerto COM3)");
    }

    line.machine().setFault(Fault::None);
    // The second creation uses the same name on the same machine, so it also needs the failed one
    // to have let go of the port.
    const std::unique_ptr<TErgoController> controller(
        TErgoController::createController("trackmasterTreadmill", "COM3"));
    EXPECT_TRUE(controller->start());
    // The machine's own state shows that the start arrived at this device; the return value alone
    // would not tell which device answered.
    EXPECT_TRUE(line.machine().state().running);
    // The entry would otherwise stay for later tests that look up COM3. The EXPECT checks above do
    // not leave the test when they fail, so this line is still reached after them.
    RegistryFile::currentUser().deleteValue(kPortsKey, "COM3");
}

// A port that cannot be opened: the kind's lines and the port error, nothing made, and the port closed again, so
// the same construction fails the same way (a busy port succeeds once its holder lets go).
TEST_F(SerialControllerTest, PortsThatCannotBeOpenedTraceTheKindsLines)
{
    enum class Port { Named, Busy, PlainFile };
    struct Case {
        const SimulatedKind& kind;
        Port port;
        const char* name;  // for Port::Named
        std::string message;
        Lines lines;
    };
    const std::string missing = "Error del puerto %p : No existe el archivo o la carpeta";
    const std::string notATerminal = "Error del puerto %p : Inappropriate ioctl for device (errno 25)";
    // The three ways to fail stop at different steps. A missing name or a busy port fails while
    // opening, traced as CreateFile; a plain file opens but has no terminal settings to read,
    // traced as GetCommState. The Challenger writes the same "Abriendo Puerto" first in either
    // case. For KIP Machines the exception still carries the whole "Error del puerto" text, so
    // message and last line differ there.
    const Case cases[] = {
        {kChallenger, Port::Named, "/dev/no-such-treadmill", missing, {"Abriendo Puerto", missing}},
        {kChallenger, Port::PlainFile, nullptr, notATerminal, {"Abriendo Puerto", notATerminal}},
        {kChallenger,
         Port::Busy,
         nullptr,
         "Error del puerto %p : Dispositivo o recurso ocupado",
         {"Abriendo Puerto", "Error del puerto %p : Dispositivo o recurso ocupado"}},
        {kParkerV2, Port::Named, "", missing, {"Error. CreateFile ()", missing}},
        {kTrackmaster, Port::Named, "COM99", missing, {"Error. CreateFile ()", missing}},
        {kTrackmaster, Port::PlainFile, nullptr, notATerminal, {"Error. GetCommState ()", notATerminal}},
        {kFirstParker, Port::Named, "COM0", missing, {"Error. CreateFile ()", missing}},
        {kFirstParker,
         Port::Busy,
         nullptr,
         "Error del puerto %p : Dispositivo o recurso ocupado",
         {"Error. CreateFile ()", "Error del puerto %p : Dispositivo o recurso ocupado"}},
        // KIP Machines traces the system's text alone.
        {kKipTreadmill,
         Port::Named,
         "/dev/no-such-kip",
         missing,
         {"Error. CreateFile ()", "No existe el archivo o la carpeta"}},
        {kKipErgometer,
         Port::PlainFile,
         nullptr,
         notATerminal,
         {"Error. GetCommState ()", "Inappropriate ioctl for device (errno 25)"}},
        {kKipTreadmill,
         Port::Busy,
         nullptr,
         "Error del puerto %p : Dispositivo o recurso ocupado",
         {"Error. CreateFile ()", "Dispositivo o recurso ocupado"}},
    };
    TempFolder folder;
    const std::string plainFile = folder.file("plain");
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before a controller tries to open it.
    std::ofstream(plainFile) << "not a terminal";
    for (const Case& c : cases) {
        MachineOnPort line(c.kind);
        // Declared after the machine's line, so it is destroyed first and lets go of the port
        // while the pseudo-terminal still exists.
        SerialPort holder;
        // The name is read for Port::Named alone. In the other rows it is a null pointer, from
        // which a std::string must not be built.
        std::string port = c.port == Port::Named ? c.name : c.port == Port::PlainFile ? plainFile : line.port();
        if (c.port == Port::Busy) {
            // Stops the test if the port cannot be held, because the busy rows would then prove
            // nothing.
            ASSERT_TRUE(holder.open(port));
        }
        SCOPED_TRACE(std::string(c.kind.typeName) + " on " + port);
        // The second round must give the same message and lines as the first. A port left open by
        // the failed construction could turn the second error into a busy one.
        for (int construction = 0; construction < 2; ++construction) {
            const TraceSince trace;
            try {
                TErgoController::destroyController(TErgoController::createController(c.kind.typeName, port.c_str()));
                ADD_FAILURE() << "made";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), withPort({c.message}, port).front());
            }
            EXPECT_EQ(trace.lines(), withPort(c.lines, port));
        }
        if (c.port != Port::Busy) continue;
        holder.close();
        // With the holder gone the same port must open, which shows that the two refused
        // constructions kept no hold on it either.
        EXPECT_NO_THROW(line.connect());
    }
}

// Each kind's trace lines for one operation, in order; the fault may spare the first commands of the operation.
TEST_F(SerialControllerTest, OperationsTraceTheKindsLines)
{
    using Operation = bool (*)(TErgoController&);
    const Operation start = [](TErgoController& c) { return c.start(); };
    const Operation stop = [](TErgoController& c) { return c.stop(); };
    const Operation speed = [](TErgoController& c) { return c.setParam("speed", 4); };
    const Operation incline = [](TErgoController& c) { return c.setParam("incline", 4); };
    const Operation workload = [](TErgoController& c) { return c.setParam("workload", 50); };
    // A name the other kinds refuse without tracing a command. The first Parker set traces a SET
    // PARAM for it all the same, so its row ends with the machine's refusal instead of an invalid
    // parameter line.
    const Operation otherName = [](TErgoController& c) { return c.setParam("Velocidad", 4); };
    struct Case {
        const SimulatedKind& kind;
        Operation operation;
        Fault fault;
        // How many commands are answered properly before the fault begins. The TrackMaster start
        // with 2 spared gets its speed and incline answered, and the silence then meets START.
        // With 0 the first command of the operation is hit.
        int commandsSpared;
        bool succeeds;
        Lines lines;
    };
    const Lines v2Speed{kNoByteOfOne};  // the Parker V2 traces no line of its own for the speed
    // Whether a wrong answer is retried depends on the command, not just on the kind. The Parker
    // V2 and the TrackMaster repeat a refused STOP three times, but accept a refusal of the
    // command after it at once; silence on that second command is retried again. The Challenger's
    // stop sends 0xAA before 0xA2, and 0xAA is traced only when it fails, so sparing one command
    // moves the fault from the first line text to the other. A KIP Machines stop counts as done
    // even when the answer is wrong.
    const Case cases[] = {
        // Challenger StressTrak
        {kChallenger,
         start,
         Fault::None,
         0,
         true,
         {"Envio comando [0xA3]. Respuesta OK", "Envio comando [0xA4]. Respuesta OK",
          "Envio comando [0xA1]. Respuesta OK"}},
        {kChallenger, start, Fault::WrongAnswer, 0, false, {"Envio comando [0xA3]. Respuesta incorrecta"}},
        {kChallenger, start, Fault::Silent, 0, false, {"Comando [0xA3]. Error en el envio del comando"}},
        {kChallenger, stop, Fault::None, 0, true, {"Envio comando [0xA2]. Respuesta OK"}},
        {kChallenger,
         stop,
         Fault::WrongAnswer,
         0,
         false,
         {"Envio comando [0xAA]. Respuesta incorrecta o error al envio"}},
        {kChallenger, stop, Fault::Silent, 0, false, {"Envio comando [0xAA]. Respuesta incorrecta o error al envio"}},
        {kChallenger, stop, Fault::WrongAnswer, 1, false, {"Envio comando [0xA2]. Respuesta incorrecta"}},
        {kChallenger, stop, Fault::Silent, 1, false, {"Comando [0xA2]. Error en el envio del comando"}},
        {kChallenger, otherName, Fault::None, 0, false, {"Parametro invalido [Velocidad]"}},
        // Parker V2
        {kParkerV2,
         start,
         Fault::None,
         0,
         true,
         {"Enviando comando SET PARAM", kCorrect, "Enviando comando START", kCorrect}},
        {kParkerV2, start, Fault::WrongAnswer, 0, false, {}},
        {kParkerV2, start, Fault::Silent, 0, false, thrice(v2Speed)},
        {kParkerV2, speed, Fault::None, 0, true, {}},
        {kParkerV2, stop, Fault::None, 0, true, {"Enviando comando STOP", kCorrect, "Enviando comando 0xA2", kCorrect}},
        {kParkerV2, stop, Fault::WrongAnswer, 0, false,
         thrice({"Enviando comando STOP", kIncorrect}) + Lines{kNotSent}},
        {kParkerV2,
         stop,
         Fault::WrongAnswer,
         1,
         false,
         {"Enviando comando STOP", kCorrect, "Enviando comando 0xA2", kIncorrect}},
        {kParkerV2, stop, Fault::Silent, 1, false,
         Lines{"Enviando comando STOP", kCorrect} + thrice({"Enviando comando 0xA2", kNoByteOfOne}) + Lines{kNotSent}},
        {kParkerV2, otherName, Fault::None, 0, false, {"Parametro invalido (SetParam)"}},
        // TrackMaster
        {kTrackmaster,
         start,
         Fault::None,
         0,
         true,
         {"Enviando comando SET PARAM SPEED", kCorrect, "Enviando comando SET PARAM INCLINE", kCorrect,
          "Enviando comando START"}},
        {kTrackmaster, start, Fault::WrongAnswer, 0, false, {"Enviando comando SET PARAM SPEED", kIncorrect}},
        {kTrackmaster, start, Fault::Silent, 2, false,
         Lines{"Enviando comando SET PARAM SPEED", kCorrect, "Enviando comando SET PARAM INCLINE", kCorrect} +
             thrice({"Enviando comando START", kNoByteOfOne})},
        {kTrackmaster, speed, Fault::Silent, 0, false,
         thrice({"Enviando comando SET PARAM SPEED", kNoByteOfOne}) + Lines{kNotSent}},
        {kTrackmaster, incline, Fault::None, 0, true, {"Enviando comando SET PARAM INCLINE", kCorrect}},
        {kTrackmaster, stop, Fault::None, 0, true, {"Enviando comando STOP", kCorrect, kCorrect}},
        {kTrackmaster, stop, Fault::Silent, 0, false,
         thrice({"Enviando comando STOP", kNoByteOfOne}) +
             Lines{"Respuesta incorrecta o no se pudo enviar el comando"}},
        {kTrackmaster, stop, Fault::WrongAnswer, 0, false,
         thrice({"Enviando comando STOP", kIncorrect}) + Lines{"Respuesta incorrecta o no se pudo enviar el comando"}},
        {kTrackmaster, stop, Fault::WrongAnswer, 1, false, {"Enviando comando STOP", kCorrect, kIncorrect}},
        {kTrackmaster, stop, Fault::Silent, 1, false,
         Lines{"Enviando comando STOP", kCorrect, kNoByteOfOne, kNoByteOfOne, kNoByteOfOne, kNotSent}},
        {kTrackmaster, otherName, Fault::None, 0, false, {"SET PARAM Parametro invalido"}},
        // The first Parker set
        {kFirstParker,
         start,
         Fault::None,
         0,
         true,
         {"Enviando comando START", "Enviando comando START", "Enviando comando START", "Enviando comando MEMORY RESET",
          "Respuesta OK"}},
        // The last answer decides the start.
        {kFirstParker,
         start,
         Fault::WrongAnswer,
         2,
         false,
         {"Enviando comando START", "Enviando comando START", "Enviando comando START",
          "Respuesta recibida incorrecta"}},
        // A start write without answer leaves the verdict of the one before; then the memory reset goes unanswered.
        {kFirstParker, start, Fault::Silent, 2, false,
         Lines{"Enviando comando START", "Enviando comando START", "Enviando comando START", kNoByteOfOne} +
             thrice({"Enviando comando MEMORY RESET", kNoByteOfOne}) + Lines{kNotSent}},
        {kFirstParker, start, Fault::Silent, 0, false,
         thrice({"Enviando comando START", kNoByteOfOne}) + Lines{"Respuesta recibida incorrecta"}},
        {kFirstParker, stop, Fault::None, 0, true, {"Enviando comando STOP", kCorrect}},
        {kFirstParker, stop, Fault::WrongAnswer, 0, false, {"Enviando comando STOP", kIncorrect}},
        {kFirstParker, stop, Fault::Silent, 0, false,
         thrice({"Enviando comando STOP", "Se leyeron 0 bytes, se esperaban 2 bytes"}) + Lines{kNotSent}},
        {kFirstParker, speed, Fault::None, 0, true, {"Enviando comando SET PARAM", kCorrect}},
        {kFirstParker, otherName, Fault::WrongAnswer, 0, false, {"Enviando comando SET PARAM", kIncorrect}},
        {kFirstParker, incline, Fault::HalfAnswer, 0, false,
         thrice({"Enviando comando SET PARAM", "Se leyeron 1 bytes, se esperaban 3 bytes"}) + Lines{kNotSent}},
        // KIP Machines: a line before every attempt, none for the outcome
        {kKipTreadmill, start, Fault::None, 0, true, {"Enviando comando START"}},
        {kKipTreadmill, stop, Fault::WrongAnswer, 0, true, {"Enviando comando STOP"}},
        {kKipTreadmill, speed, Fault::None, 0, true, {"Enviando comando SET PARAM SPEED"}},
        {kKipTreadmill, incline, Fault::None, 0, true, {"Enviando comando SET PARAM INCLINE"}},
        {kKipErgometer, workload, Fault::None, 0, true, {"Enviando comando SET PARAM WORKLOAD"}},
        {kKipTreadmill, start, Fault::HalfAnswer, 0, false,
         thrice({"Enviando comando START", "Se leyeron 3 bytes, se esperaban 7 bytes"})},
        {kKipErgometer, workload, Fault::Silent, 0, false,
         thrice({"Enviando comando SET PARAM WORKLOAD", "Se leyeron 0 bytes, se esperaban 10 bytes"})},
        {kKipTreadmill, otherName, Fault::None, 0, false, {}},
    };
    for (const Case& c : cases) {
        // The loop variable is a reference into the array, so the pointer difference is the row's
        // index, counted from 0. It is needed because many rows share a kind.
        SCOPED_TRACE(std::string(c.kind.typeName) + " line " + std::to_string(&c - cases));
        MachineOnPort line(c.kind);
        // Connects while the machine still answers properly, so the construction passes and its
        // commands do not use up the spared ones. The controller is declared after the line and so
        // is destroyed before the pseudo-terminal closes.
        const auto controller = line.connect();
        line.machine().setFault(c.fault, c.commandsSpared);
        const TraceSince trace;
        EXPECT_EQ(c.operation(*controller), c.succeeds);
        // Read while the controller still lives, so its closing line is not in the list. No
        // operation's line names the port, hence no withPort here.
        EXPECT_EQ(trace.lines(), c.lines);
    }
}

}  // namespace

namespace {

// Waits long enough to tell an answer taken by the second attempt from one taken by the first. The answer falls
// 200 ms inside the second attempt's window on both sides, so a loaded (sanitized) run still lands it there: the
// first attempt reads 0-400 ms, the second is written at 500 ms and reads until 900 ms.
constexpr ControllerTiming kLateTiming = shortTiming(100, {0, 400, 0, 400});
constexpr std::chrono::milliseconds kLateDelay{700};

// The length of the machine's log as a signed number, so that two readings can be subtracted and
// compared with plain integers.
int commandsTaken(const SimulatedTreadmill& machine)
{
    return static_cast<int>(machine.log().size());
}

// An answer later than the read time-out is taken by the next attempt; the answer to that attempt, later still,
// is discarded by the next exchange's purge, so the next target is answered by its own reply.
TEST_F(SerialControllerTest, ALateAnswerIsTakenByTheNextAttemptAndItsSuccessorPurged)
{
    const FactoryTiming timing(kLateTiming);
    struct Case {
        const SimulatedKind& kind;
        Lines speedLines;
    };
    // The traces differ in how much of the retry they reveal. The Challenger writes one success
    // line for two commands and the Parker V2 only the failed read, so the machine's count is
    // checked as well.
    const Case cases[] = {
        {kChallenger, {"Envio comando [0xA3]. Respuesta OK"}},
        {kParkerV2, {kNoByteOfOne}},
        {kTrackmaster,
         {"Enviando comando SET PARAM SPEED", kNoByteOfOne, "Enviando comando SET PARAM SPEED", kCorrect}},
        {kFirstParker,
         {"Enviando comando SET PARAM", "Se leyeron 0 bytes, se esperaban 3 bytes", "Enviando comando SET PARAM",
          kCorrect}},
        {kKipTreadmill,
         {"Enviando comando SET PARAM SPEED", "Se leyeron 0 bytes, se esperaban 10 bytes",
          "Enviando comando SET PARAM SPEED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.typeName);
        MachineOnPort line(c.kind);
        const auto controller = line.connect();
        SimulatedTreadmill& machine = line.machine();
        machine.setLateAnswerDelay(kLateDelay);
        machine.setFault(Fault::LateAnswer);
        // Taken after connect(), so commands sent during construction are not counted.
        const int before = commandsTaken(machine);
        const TraceSince trace;
        EXPECT_TRUE(controller->setParam("speed", 4));
        EXPECT_EQ(trace.lines(), c.speedLines);
        // Exactly two: the first attempt, which timed out, and the second, which took the first
        // one's late answer. A third would mean that answer had missed the second window.
        EXPECT_EQ(commandsTaken(machine) - before, 2);

        machine.setFault(Fault::None);
        // The second command goes out at 500 ms, so its answer is due at 1200 ms, while setParam
        // has returned at about 700 ms. Some 500 ms remain, and waiting 700 leaves room to spare.
        // Without the wait the stale answer could arrive after the purge and be read as the
        // incline's.
        std::this_thread::sleep_for(kLateDelay);  // the second attempt's answer arrives
        EXPECT_TRUE(controller->setParam("incline", 2));
        // One command more than before: the incline was answered at its first attempt.
        EXPECT_EQ(commandsTaken(machine) - before, 3);
        EXPECT_EQ(machine.state().incline, 20);
    }
}

// Bytes the machine sends after its answers lie in the input queue until the next exchange discards them. Only
// the first Parker start, three writes without a purge between them, reads them as answers and is refused.
TEST_F(SerialControllerTest, UnsolicitedBytesBetweenExchangesAreDiscarded)
{
    struct Case {
        const SimulatedKind& kind;
        bool starts;
        int speed;  // 4 km/h as the machine takes it
    };
    // The same 4 arrives as 40 at the TrackMaster and KIP Machines, ten times the value, but as 25
    // or 24 at the others, so the expected speed belongs to the row. The incline needs no such
    // column: 2 arrives as 20 at each of these kinds.
    const Case cases[] = {
        {kChallenger, true, 25},   {kParkerV2, true, 25},     {kTrackmaster, true, 40},
        {kFirstParker, false, 24}, {kKipTreadmill, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.typeName);
        MachineOnPort line(c.kind);
        SimulatedTreadmill& machine = line.machine();
        // Set before connect(), so stray bytes may already be waiting when the first operation
        // begins.
        machine.setFault(Fault::UnsolicitedBytes);
        const auto controller = line.connect();
        const TraceSince trace;
        EXPECT_EQ(controller->start(), c.starts);
        // True for the first Parker too: the machine obeyed the start, though the controller took
        // stray bytes for its answers and reported failure.
        EXPECT_EQ(machine.state().running, true);
        EXPECT_TRUE(controller->setParam("speed", 4));
        EXPECT_TRUE(controller->setParam("incline", 2));
        EXPECT_EQ(machine.state().speed, c.speed);
        EXPECT_EQ(machine.state().incline, 20);
        EXPECT_TRUE(controller->stop());
        EXPECT_FALSE(machine.state().running);
        const Lines lines = trace.lines();
        // Holds for the first Parker as well, because its refused start is traced with a different
        // text, counted in the next check. That one refusal must be the sole one, so the settings
        // and the stop after it were read correctly.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kIncorrect), 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Respuesta recibida incorrecta"), c.starts ? 0 : 1);
    }
}

}  // namespace

}  // namespace serial_controller_test
