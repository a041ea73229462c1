#pragma once
// The Markete treadmill as the stress test drives it: owns the COM port
// (9600 baud, 8 data bits, one stop bit, no parity) and the driver, and turns
// the caller's km/h into the driver's miles per hour. A port that cannot be
// opened throws "Error de conexion" and leaves the port free.

#include <memory>

#include "devices/ComConnection.h"
#include "devices/controllers/ControllerTiming.h"
#include "devices/controllers/ErgoController.h"
#include "devices/controllers/MarketeTreadmillController.h"

class TMarketeTreadmillController : public TErgoController {
public:
    explicit TMarketeTreadmillController(const char* port, const ControllerTiming& timing = defaultControllerTiming());
    // Ends the worker, then closes the port.
    ~TMarketeTreadmillController() override;

    // No I/O.
    bool check() override;
    bool start() override;
    bool stop() override;
    bool apply() override;
    // "speed" in km/h, "incline" in percent; any other name is traced and refused.
    bool setParam(const char* name, double value) override;

private:
    std::unique_ptr<ComConnection> connection_;
    std::unique_ptr<MarketeTreadmillController> driver_;
};
