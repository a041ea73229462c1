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

struct Kind {
    const char* name;
    int type;
    int model;
    std::function<TErgoController*(const char* port)> make;
};

template <typename Controller>
TErgoController* makeOnPort(const char* port)
{
    return new Controller(port);
}

// In the order the names are compared.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> table{
        {"trackmasterTreadmill", TErgoController::kTreadmill, 0, makeOnPort<TTrackmasterTreadmillController>},
        {"parkerTreadmillV2", TErgoController::kTreadmill, 0, makeOnPort<TParkerTreadmillControllerV2>},
        {"parkerTreadmill", TErgoController::kTreadmill, 0, makeOnPort<TParkerTreadmillController>},
        {"kipMachinesTreadmill", TErgoController::kTreadmill, 0, makeOnPort<TKipMachinesController>},
        {"kipMachinesErgometer", TErgoController::kCycleErgometer, 0, makeOnPort<TKipMachinesController>},
        {"inbraSportTreadmillClassic", TErgoController::kTreadmill, 1, makeOnPort<TInbraSportController>},
        {"inbraSportTreadmillATL", TErgoController::kTreadmill, 1, makeOnPort<TInbraSportController>},
        {"inbraSportTreadmillSuperATL", TErgoController::kTreadmill, 2, makeOnPort<TInbraSportController>},
        {"inbraSportCicloErgometer", TErgoController::kCycleErgometer, 0, makeOnPort<TInbraSportController>},
        {"marketeTreadmill", TErgoController::kTreadmill, 0, makeOnPort<TMarketeTreadmillController>},
        {"challengerStressTrak", TErgoController::kTreadmill, 0, makeOnPort<TChallengerStressTrakController>},
        {"testController", TErgoController::kTreadmill, 0, [](const char*) { return new TTestController; }},
    };
    return table;
}

}  // namespace

TErgoController* TErgoController::createController(const char* type, const char* port)
{
    for (const Kind& kind : kinds()) {
        if (!equalsIgnoringAsciiCase(type ? type : "", kind.name)) continue;
        TErgoController* controller = kind.make(port ? port : "");
        controller->type_ = kind.type;
        controller->model_ = kind.model;
        return controller;
    }
    throw Exception("TErgoController::createController : El controlador especificado es inválido");
}

void TErgoController::destroyController(TErgoController* controller)
{
    delete controller;
}

const std::vector<std::string>& TErgoController::controllerTypeList()
{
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
