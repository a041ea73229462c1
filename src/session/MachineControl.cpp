/*
 * Turns protocol stages into commands for the machine's worker, whose answers come back through
 * the handler set in the constructor. Two flags steer it: dropped_ closes the way for starts and
 * targets, while running_ alone decides whether a stop is still owed.
 */
#include "session/MachineControl.h"

#include <chrono>
#include <utility>
#include <vector>

#include "session/ErrorReport.h"
#include "session/SessionTrace.h"
#include "study/ErgoProtocol.h"

MachineControl::MachineControl(std::unique_ptr<MachineWorker> machine, int protocolType, IErrorReport& report)
    : machine_(std::move(machine)), protocolType_(protocolType), report_(report)
{
    if (machine_) machine_->setResultHandler([this](const MachineWorker::Result& done) { result(done); });
}

MachineControl::~MachineControl()
{
    stop();
}

void MachineControl::start(const TErgoProtocolStage& stage)
{
    running_ = false;
    if (isDriven()) machine_->start();
    applyTargets(stage);
    running_ = true;
}

void MachineControl::applyTargets(const TErgoProtocolStage& stage)
{
    if (!isDriven()) return;
    std::vector<MachineWorker::Target> targets;
    switch (protocolType_) {
        case TErgoProtocol::TREADMILL:
            // A pause zeroes the speed only: a stage of 5 km/h at 10 % goes out as 0 and 10.
            targets = {{"speed", paused_ ? 0.0 : stage.getParameter("speed", "km/h")},
                       {"incline", stage.getParameter("incline", "%")}};
            break;
        case TErgoProtocol::ERGOMETER:
            targets = {{"workload", stage.getParameter("workload", "watts")}};
            break;
        default:
            return;
    }
    machine_->targets(std::move(targets));
}

void MachineControl::stop()
{
    // Tests machine_ rather than isDriven, so a dropped controller still gets its stop.
    if (machine_ == nullptr || !running_) return;
    machine_->stop();
    running_ = false;
}

void MachineControl::drop()
{
    // Commands already handed over may be refused too; only the first refusal is reported.
    if (dropped_) return;
    dropped_ = true;
    traceSession(kDroppedText);
    report_.errorMessage(kDroppedText);
}

void MachineControl::finish()
{
    stop();
    if (machine_) machine_->finish(std::chrono::steady_clock::now());
}

void MachineControl::result(const MachineWorker::Result& done)
{
    if (!done.accepted) drop();
}
