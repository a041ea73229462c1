#pragma once
// A controller with no machine behind it: every operation shows what it would
// do, in the operator's words, in a box captioned "Equipo de prueba", and
// succeeds once it is closed, so the operator can try the controller path of
// a test without a treadmill.

#include "devices/controllers/ErgoController.h"

class TTestController : public TErgoController {
public:
    // Shows the box of the check once.
    TTestController();

    bool check() override;
    bool start() override;
    bool stop() override;
    bool apply() override;
    bool setParam(const char* name, double value) override;
};
