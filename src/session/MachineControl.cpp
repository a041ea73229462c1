#include "session/MachineControl.h"

#include "devices/controllers/ErgoController.h"
#include "session/ErrorReport.h"
#include "session/SessionTrace.h"
#include "study/ErgoProtocol.h"

MachineControl::MachineControl(TErgoController* controller, int protocolType, IErrorReport& report)
    : controller_(controller), protocolType_(protocolType), report_(report)
{
}

void MachineControl::start(const TErgoProtocolStage& stage)
{
    running_ = false;
    if (controller_ != nullptr && !controller_->start()) drop();
    applyTargets(stage);
    running_ = true;
}

void MachineControl::applyTargets(const TErgoProtocolStage& stage)
{
    if (controller_ != nullptr && !sendTargets(stage)) drop();
}

bool MachineControl::sendTargets(const TErgoProtocolStage& stage)
{
    bool accepted = true;
    switch (protocolType_) {
        case TErgoProtocol::TREADMILL:
            accepted = controller_->setParam("speed", paused_ ? 0.0 : stage.getParameter("speed", "km/h")) &&
                       controller_->setParam("incline", stage.getParameter("incline", "%"));
            break;
        case TErgoProtocol::ERGOMETER:
            accepted = controller_->setParam("workload", stage.getParameter("workload", "watts"));
            break;
        default:
            return true;
    }
    controller_->apply();
    return accepted;
}

void MachineControl::stop()
{
    if (controller_ == nullptr || !running_) return;
    if (!controller_->stop()) drop();
    running_ = false;
}

void MachineControl::drop()
{
    traceSession(kDroppedText);
    report_.errorMessage(kDroppedText);
    controller_ = nullptr;
}
