#pragma once
// The KIP Machines treadmill and cycle ergometer: ASCII frames addressed to a
// node of the machine's bus and closed by two check digits, each answered by
// as many bytes as it has. The node comes from the setting "controller/nodeID"
// at every start, so a changed setting takes effect at the next test.

#include <string>

#include "devices/controllers/SerialController.h"

class TKipMachinesController : public SerialController {
public:
    explicit TKipMachinesController(const char* port, const ControllerTiming& timing = defaultControllerTiming());
    ~TKipMachinesController() override;

    // No I/O: the machine has no check command.
    bool check() override;
    bool start() override;
    bool stop() override;
    bool apply() override;
    bool setParam(const char* name, double value) override;

    // ';' node command [four digits] check digits ':', the check digits the last two of "%04d" of the sum of the
    // bytes between ';' and them, modulo 256.
    static std::string frame(char node, const std::string& command, const std::string& digits = {});

    // Tenths of km/h up to 400, tenths of a percent up to 200, watts up to 800 with 0 sent as 10.
    static int speedValue(double kmPerHour);
    static int inclineValue(double percent);
    static int workloadValue(double watts);

private:
    bool send(const std::string& frameText, const char* line);

    char node_ = '2';
};
