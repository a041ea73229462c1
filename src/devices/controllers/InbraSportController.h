#pragma once
// The InbraSport treadmills and cycle ergometer, driven by the frames of a
// sender thread of their own. There is nothing to ask the machine, so check
// does no I/O; stop and setParam report what the sender did, so a stop byte
// that never left or a target the machine cannot take ("workload") sends the
// operator to manual control.

#include "devices/controllers/ControllerTiming.h"
#include "devices/controllers/ErgoController.h"
#include "devices/controllers/InbraSportThread.h"

class TInbraSportController : public TErgoController {
public:
    // Opens the port; throws the port error when it cannot. The sender runs from start on.
    explicit TInbraSportController(const char* port, const ControllerTiming& timing = defaultControllerTiming());

    bool check() override { return true; }
    bool start() override;
    bool stop() override;
    // False: the targets go out with the next frame, there is nothing to apply.
    bool apply() override;
    bool setParam(const char* name, double value) override;

private:
    TInbraSportThread sender_;
};
