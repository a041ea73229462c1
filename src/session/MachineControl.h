#pragma once
// The treadmill or cycle ergometer of a live test, through its worker (none
// for manual operation), which runs the controller's calls on a thread of its
// own: every command here is handed over and returns at once, and the stage
// clock goes on whatever the machine does. A controller that refuses a
// command is dropped when its result comes back: the operator is told once,
// with kDroppedText, that the machine must be driven by hand, and it gets no
// further targets; a stop still goes out, so that a belt is told to stop
// whenever it can be.
//
// Targets by protocol type: a treadmill gets "speed" (km/h, 0 while paused)
// and, when that was accepted, "incline" (%); an ergometer "workload"
// (watts); both then apply, whose answer is not looked at. ECG and generic
// protocols send nothing. Main thread only.

#include <memory>

#include "devices/controllers/MachineWorker.h"
#include "study/ErgoProtocolStage.h"

class IErrorReport;

class MachineControl {
public:
    static constexpr const char* kDroppedText =
        "Error de comunicación con el ergómetro/cinta. Deberá accionarlo en forma manual por el resto de la sesión.";

    // The report is not owned and must outlive this. Destroying this waits for
    // the worker as MachineWorker's destructor does.
    MachineControl(std::unique_ptr<MachineWorker> machine, int protocolType, IErrorReport& report);
    // Stops a machine still running first.
    ~MachineControl();
    MachineControl(const MachineControl&) = delete;
    MachineControl& operator=(const MachineControl&) = delete;

    // Starts the machine on the stage's targets. From then on the machine
    // counts as running, also when there is no controller.
    void start(const TErgoProtocolStage& stage);
    void applyTargets(const TErgoProtocolStage& stage);
    // Stops a running machine that has a controller; it is no longer running,
    // so it is stopped once.
    void stop();
    // Gives the controller up for the rest of the session, telling the operator once.
    void drop();
    // Stops a machine still running and lets its worker end without waiting
    // for it: nothing new is sent after that stop.
    void finish();

    void setPaused(bool paused) { paused_ = paused; }
    bool isRunning() const { return running_; }
    // Whether commands still reach a controller.
    bool isDriven() const { return machine_ != nullptr && !dropped_; }
    // Every command handed over has run (or was left out) and reported back; true without a machine.
    bool isSettled() const { return machine_ == nullptr || machine_->isSettled(); }

private:
    void result(const MachineWorker::Result& result);

    std::unique_ptr<MachineWorker> machine_;
    int protocolType_;
    IErrorReport& report_;
    bool dropped_ = false;
    bool running_ = false;
    bool paused_ = false;
};
