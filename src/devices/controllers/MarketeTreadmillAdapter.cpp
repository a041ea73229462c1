/*
 * Opens the COM port, hands it to the driver and translates between the two interfaces. Calls go
 * straight through to the driver, whose result codes become booleans here, 0 being true. The
 * connection has to be open before the driver is made and has to outlive it, because the driver
 * and its worker thread use it through a raw pointer.
 */
#include "devices/controllers/MarketeTreadmillAdapter.h"

#include "devices/controllers/TargetEncoding.h"
#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "trace/Traza.h"

namespace {

constexpr int kTraceModule = 3;
constexpr int kBaudRate = 9600;
constexpr int kWordLength = 8;
constexpr int kOneStopBit = 0;
constexpr int kNoParity = 0;

}  // namespace

TMarketeTreadmillController::TMarketeTreadmillController(const char* port, const ControllerTiming& timing)
    : connection_(std::make_unique<ComConnection>(timing.markete.portTimeouts))
{
    connection_->setPort(port ? port : "");
    connection_->setBaudRate(kBaudRate);
    connection_->setWordLength(kWordLength);
    connection_->setStopBits(kOneStopBit);
    connection_->setParity(kNoParity);
    // A failed open has closed what it opened, and the connection goes with this object.
    if (connection_->open() != 0) throw Exception("Error de conexion");
    // Made only once the port is open. Initialize builds the commands that Start, Stop and the
    // setters dereference, so it has to run before any of them.
    driver_ = std::make_unique<MarketeTreadmillController>(connection_.get(), timing.markete);
    driver_->Initialize();
}

TMarketeTreadmillController::~TMarketeTreadmillController()
{
    // The driver's destructor joins a worker that may be in the middle of an exchange; closing the
    // port first would pull it from under that thread.
    driver_.reset();
    connection_->close();
}

bool TMarketeTreadmillController::check()
{
    return true;
}

bool TMarketeTreadmillController::start()
{
    return driver_->Start() == 0;
}

bool TMarketeTreadmillController::stop()
{
    return driver_->Stop() == 0;
}

bool TMarketeTreadmillController::apply()
{
    return true;
}

bool TMarketeTreadmillController::setParam(const char* name, double value)
{
    const std::string_view target = name ? name : "";
    // True does not prove that a byte was sent: SetSpeed also returns 0 while the belt is stopped
    // and when it leaves a large change to the worker. A target of 10 km/h goes on as about 6.2
    // mph.
    if (equalsIgnoringAsciiCase(target, "speed")) return driver_->SetSpeed(value * kMilesPerKilometre) == 0;
    if (equalsIgnoringAsciiCase(target, "incline")) return driver_->SetIncline(value) == 0;
    Traza::instancia()->imprimir(kTraceModule, std::string("SET PARAM Parametro invalido"));
    return false;
}
