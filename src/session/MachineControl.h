#pragma once
// The treadmill or cycle ergometer of a live test, through its controller
// (none for manual operation). A controller that refuses a command is
// dropped: the operator is told once, with kDroppedText, that the machine
// must be driven by hand, and it gets no further command. The controller is
// not owned; its owner deletes it.
//
// Targets by protocol type: a treadmill gets "speed" (km/h, 0 while paused)
// and, when that was accepted, "incline" (%); an ergometer "workload"
// (watts); both then apply, whose answer is not looked at. ECG and generic
// protocols send nothing. Main thread only.

#include "study/ErgoProtocolStage.h"

class IErrorReport;
class TErgoController;

class MachineControl {
public:
    static constexpr const char* kDroppedText =
        "Error de comunicación con el ergómetro/cinta. Deberá accionarlo en forma manual por el resto de la sesión.";

    // The report is not owned and must outlive this.
    MachineControl(TErgoController* controller, int protocolType, IErrorReport& report);

    // Starts the machine on the stage's targets. From then on the machine
    // counts as running, also when there is no controller.
    void start(const TErgoProtocolStage& stage);
    void applyTargets(const TErgoProtocolStage& stage);
    // Stops a running machine that has a controller; it is no longer running,
    // so it is stopped once.
    void stop();
    // Gives the controller up for the rest of the session, telling the operator.
    void drop();

    void setPaused(bool paused) { paused_ = paused; }
    bool isRunning() const { return running_; }
    TErgoController* getController() const { return controller_; }

private:
    // Sends the stage's targets; false when one was refused.
    bool sendTargets(const TErgoProtocolStage& stage);

    TErgoController* controller_;
    int protocolType_;
    IErrorReport& report_;
    bool running_ = false;
    bool paused_ = false;
};
