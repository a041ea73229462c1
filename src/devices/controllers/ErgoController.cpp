/*
 * Turns a kind's name into a controller, or into the longest time its stop may take. One table row
 * per kind holds the name, the type and model numbers, the maker and the stop-time formula;
 * createController and longestStop both look the row up through kindNamed, so they accept the same
 * names and throw alike for others. The formulas follow the steps of each controller's stop, so a
 * changed stop sequence needs a matching change here. The lists offered to the operator are kept
 * apart from the table.
 */
#include "devices/controllers/ErgoController.h"

#include <functional>

#include "devices/controllers/InbraSportController.h"
#include "devices/controllers/KipMachinesController.h"
#include "devices/controllers/MarketeTreadmillAdapter.h"
#include "devices/controllers/OneByteTreadmillController.h"
#include "devices/controllers/ParkerTreadmillController.h"
#include "devices/controllers/TestController.h"
#include "platform/AsciiCase.h"
#include "platform/Exception.h"

namespace {

// One row of the table. The maker is given the port alone; createController sets type and model
// afterwards.
struct Kind {
    const char* name;
    int type;
    int model;
    std::function<TErgoController*(const char* port)> make;
    std::function<int(const ControllerTiming&)> longestStopMs;
};

// An exchange that gets no answer: each attempt waits out the read of the whole answer, then pauses.
int unansweredExchangeMs(const ControllerTiming& timing, std::size_t answerBytes)
{
    // With a multiplier of 100, a constant of 5000 and a pause of 500, a one-byte answer costs
    // 5100 ms of reading and 5600 ms per attempt.
    const int readMs =
        timing.timeouts.readMultiplierMs * static_cast<int>(answerBytes) + timing.timeouts.readConstantMs;
    return SerialController::kAttempts * (readMs + timing.pauseMs);
}

// 0xAA then 0xA2, one byte answered each.
int oneByteStopMs(const ControllerTiming& timing)
{
    return 2 * unansweredExchangeMs(timing, 1);
}

int parkerStopMs(const ControllerTiming& timing)
{
    return unansweredExchangeMs(timing, 2);
}

// The stop frame, echoed.
int kipStopMs(const ControllerTiming& timing)
{
    // The node changes one character but not the length, so '1' serves for any node: ";1ST16:" has
    // 7 bytes.
    return unansweredExchangeMs(timing, TKipMachinesController::frame('1', "ST").size());
}

// The standstill frame, the stop byte's tries with a pause after each and the sender's last frame, every write
// waited out.
int inbraSportStopMs(const ControllerTiming& timing)
{
    const int frameMs =
        timing.timeouts.writeMultiplierMs * TInbraSportThread::kFrameBytes + timing.timeouts.writeConstantMs;
    const int stopByteMs = timing.timeouts.writeMultiplierMs + timing.timeouts.writeConstantMs;
    // With writes of 100 ms per byte plus 5000 and a pause of 500: 2 x 5300 + 3 x (5100 + 500) =
    // 27400 ms.
    return 2 * frameMs + TInbraSportThread::kStopTries * (stopByteMs + timing.pauseMs);
}

// The wait for the worker, then speed, incline and stop, each read waited out.
int marketeStopMs(const ControllerTiming& timing)
{
    return timing.markete.stopWaitMs + 3 * timing.markete.portTimeouts.readConstantMs;
}

// Gives the kinds one maker signature. Only the port is passed, so a constructor's timing
// parameter keeps its default.
template <typename Controller>
TErgoController* makeOnPort(const char* port)
{
    return new Controller(port);
}

// In the order the names are compared.
const std::vector<Kind>& kinds()
{
    // Type and model tell apart kinds that share a class: the InbraSport rows with model 1 or 2
    // get speed factor 15, the one with model 0 gets 10.
    static const std::vector<Kind> table{
        {"trackmasterTreadmill", TErgoController::kTreadmill, 0, makeOnPort<TTrackmasterTreadmillController>,
         oneByteStopMs},
        {"parkerTreadmillV2", TErgoController::kTreadmill, 0, makeOnPort<TParkerTreadmillControllerV2>, oneByteStopMs},
        {"parkerTreadmill", TErgoController::kTreadmill, 0, makeOnPort<TParkerTreadmillController>, parkerStopMs},
        {"kipMachinesTreadmill", TErgoController::kTreadmill, 0, makeOnPort<TKipMachinesController>, kipStopMs},
        {"kipMachinesErgometer", TErgoController::kCycleErgometer, 0, makeOnPort<TKipMachinesController>, kipStopMs},
        {"inbraSportTreadmillClassic", TErgoController::kTreadmill, 1, makeOnPort<TInbraSportController>,
         inbraSportStopMs},
        {"inbraSportTreadmillATL", TErgoController::kTreadmill, 1, makeOnPort<TInbraSportController>, inbraSportStopMs},
        {"inbraSportTreadmillSuperATL", TErgoController::kTreadmill, 2, makeOnPort<TInbraSportController>,
         inbraSportStopMs},
        {"inbraSportCicloErgometer", TErgoController::kCycleErgometer, 0, makeOnPort<TInbraSportController>,
         inbraSportStopMs},
        {"marketeTreadmill", TErgoController::kTreadmill, 0, makeOnPort<TMarketeTreadmillController>, marketeStopMs},
        {"challengerStressTrak", TErgoController::kTreadmill, 0, makeOnPort<TChallengerStressTrakController>,
         oneByteStopMs},
        {"testController", TErgoController::kTreadmill, 0, [](const char*) { return new TTestController; },
         [](const ControllerTiming&) { return 0; }},
    };
    return table;
}

// Walks the table and returns the first match; the reference stays valid because the table is
// static. A null name compares as an empty one and so ends in the exception.
const Kind& kindNamed(const char* type)
{
    for (const Kind& kind : kinds())
        if (equalsIgnoringAsciiCase(type ? type : "", kind.name)) return kind;
    throw Exception("TErgoController::createController : El controlador especificado es inválido");
}

}  // namespace

TErgoController* TErgoController::createController(const char* type, const char* port)
{
    const Kind& kind = kindNamed(type);
    TErgoController* controller = kind.make(port ? port : "");
    // Set after construction, so a constructor still sees the defaults, treadmill and model 0.
    controller->type_ = kind.type;
    controller->model_ = kind.model;
    return controller;
}

std::chrono::milliseconds TErgoController::longestStop(const char* type, const ControllerTiming& timing)
{
    return std::chrono::milliseconds(kindNamed(type).longestStopMs(timing));
}

void TErgoController::destroyController(TErgoController* controller)
{
    delete controller;
}

const std::vector<std::string>& TErgoController::controllerTypeList()
{
    // The part before '/' must match a name in the table for createController to find it.
    static const std::vector<std::string> list{
        "trackmasterTreadmill/Cinta TrackMaster Treadmill",
        "inbraSportTreadmillClassic/Cinta InbraSport Classic",
        "inbraSportTreadmillATL/Cinta InbraSport ATL",
        "inbraSportTreadmillSuperATL/Cinta InbraSport Super ATL",
        "parkerTreadmill/Cinta Parker Treadmill",
        "parkerTreadmillV2/Cinta Parker Treadmill V2",
        "kipMachinesTreadmill/Cinta KIP Machines",
        "kipMachinesErgometer/Cicloergometro KIP Machines",
        "challengerStressTrak/Cinta Challenger StressTrak",
        "marketeTreadmill/Cinta Markete Treadmill",
        "testController/Controlador de prueba",
        "",
    };
    return list;
}

const std::vector<std::string>& TErgoController::controllerPortList()
{
    static const std::vector<std::string> list{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", ""};
    return list;
}
