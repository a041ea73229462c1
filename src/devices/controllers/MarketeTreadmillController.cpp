/*
 * Drives the belt from two threads that share one port: the caller's and a worker that Start
 * launches and Stop or the destructor joins. A small speed change is sent at once by the caller,
 * while a larger one is only stored as the target and reached by the worker, one step a cycle.
 * Inclines go out at once. Speed and incline travel as a pair, so each send reads the other value
 * from the shared atomics. Initialize has to come before any command, and targets count only
 * between a successful Start and the next Stop.
 */
#include "devices/controllers/MarketeTreadmillController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "devices/controllers/TargetEncoding.h"
#include "platform/Exception.h"
#include "trace/Traza.h"

namespace {

constexpr int kDriverModule = 1;
constexpr int kReceivedModule = 0;
constexpr double kRampStep = 1.0;
// Below this gap, in mph, the speeds count as equal, so rounding in the doubles does not make the
// worker resend the speed every cycle.
constexpr double kSameSpeed = 0.0001;

void trace(const std::string& text, int module = kDriverModule)
{
    Traza::instancia()->imprimir(module, text);
}

template <typename... Values>
std::string formatted(const char* format, Values... values)
{
    char text[256];
    // Text beyond 255 characters is cut, never written past the buffer.
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// A field covers bytes 1 to 4, the zeros of "S0000\r", and leaves the letter and the CR fixed. The
// made command takes ownership of the parameter; the field ends at byte 5 of 6, so it fits and is
// accepted.
std::unique_ptr<Command> command(const std::string& bytes, const char* field = nullptr)
{
    auto made = std::make_unique<Command>(bytes.data(), static_cast<int>(bytes.size()));
    if (field) made->addParameter(new Parameter(field, 1, 4));
    return made;
}

// A byte as the trace shows it: printable ASCII as it is, any other as \xHH, so no byte the treadmill sends
// breaks the line or the file's encoding.
std::string shown(unsigned char byte)
{
    if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
    return formatted("\\x%02X", byte);
}

// Targets the four digits carry: below 0 or not a number counts as 0, above the highest as the highest.
double carried(double value)
{
    return std::min(nonNegativeTarget(value), MarketeTreadmillController::kHighestValue);
}

}  // namespace

MarketeTreadmillController::MarketeTreadmillController(ComConnection* connection, const MarketeTiming& timing)
    : ControllerBase(connection), port_(connection), timing_(timing)
{
    trace("Construyendo el Controller de la cinta");
}

MarketeTreadmillController::~MarketeTreadmillController()
{
    trace("Destruyendo el controller de la cinta");
    EndWorker();
    trace("Controller destruido con exito");
}

void MarketeTreadmillController::Initialize()
{
    startCommand_ = command("A\rB\r");
    stopCommand_ = command("N\r");
    speedCommand_ = command("S0000\r", "Speed");
    inclineCommand_ = command("G0000\r", "Incline");
    keepAliveCommand_ = command("W\r");
}

std::string MarketeTreadmillController::FormatValue(double x)
{
    // Drops the second decimal rather than rounding it: 5.375 gives 537, then 53, then 530, sent
    // as "0530". The cap of 99.99 goes out as "9990".
    const double hundredths = std::trunc(10 * std::floor(0.1 * std::floor(100 * carried(x))));
    return fourDigits(static_cast<int>(hundredths));
}

// Writes the digits into a command object that both threads share and then sends it, so the caller
// must hold the exchange lock across both steps.
int MarketeTreadmillController::SendValue(Command& command, const char* name, const std::string& value)
{
    command.getParameter(name)->setValue(value);
    int error = 0;
    Send(&command, &error);
    return error;
}

int MarketeTreadmillController::SendBoth(double mph, double percent)
{
    SendValue(*speedCommand_, "Speed", FormatValue(mph));
    return SendValue(*inclineCommand_, "Incline", FormatValue(percent));
}

int MarketeTreadmillController::Start()
{
    trace("Enviando START");
    int error = 0;
    {
        std::lock_guard exchange(exchangeLock_);
        Send(startCommand_.get(), &error);
    }
    if (error != 0) {
        trace("Ocurrio un erro intentando enviar el comando START");
        return error;
    }
    // Cleared before the stop flag falls, so a new worker begins at standstill and does not ramp
    // toward the target of the previous run.
    currentSpeed_ = 0.0;
    targetSpeed_ = 0.0;
    incline_ = 0.0;
    std::lock_guard lock(workerLock_);
    stopFlag_ = false;
    // A worker that has not yet seen a stop goes on; one that has ended is reaped before the next starts.
    if (workerRunning_) return 0;
    if (worker_.joinable()) worker_.join();
    try {
        // The new thread's first step takes workerLock_, still held here, so it cannot clear
        // workerRunning_ before the next line has set it.
        worker_ = std::thread([this] { Process(); });
        workerRunning_ = true;
    } catch (const std::exception&) {
        stopFlag_ = true;
        trace("Ocurrio un error intentando iniciar el proceso de control de la cinta");
        return kWorkerNotStarted;
    }
    return 0;
}

int MarketeTreadmillController::Stop()
{
    trace("Finalizando la cinta");
    {
        std::unique_lock lock(workerLock_);
        stopFlag_ = true;
        workerWake_.notify_all();
        // The wait releases workerLock_, which the worker needs to clear workerRunning_. The time
        // limit keeps a worker stuck in a slow exchange from holding the caller indefinitely; the
        // thread then stays joinable for a later Stop, Start or the destructor.
        const bool ended =
            worker_.joinable() && workerWake_.wait_for(lock, std::chrono::milliseconds(timing_.stopWaitMs),
                                                       [this] { return !workerRunning_; });
        if (!ended) {
            trace("Ocurrio un error esperando la finalizacion del proceso de control de cinta");
            return kWorkerNotEnded;
        }
    }
    // Joined before anything is sent, so no ramp step of the worker can put a speed after the
    // zeros below. It is a short wait, as the worker has already cleared workerRunning_ and only
    // has to return.
    worker_.join();
    currentSpeed_ = 0.0;
    targetSpeed_ = 0.0;
    incline_ = 0.0;
    {
        std::lock_guard exchange(exchangeLock_);
        trace("Seteando velocidad en cero");
        if (const int error = SendValue(*speedCommand_, "Speed", "0000")) {
            trace("Ocurrio un error intentando setear la velocidad en cero");
            return error;
        }
        trace("Seteando inclinacion en cero");
        if (const int error = SendValue(*inclineCommand_, "Incline", "0000")) {
            trace("Ocurrio un error intentando setear inclinacion en cero");
            return error;
        }
        trace("Enviando comando de stop a la cinta");
        int error = 0;
        Send(stopCommand_.get(), &error);
        if (error != 0) {
            trace("Ocurrio un error intentando enviar el comando de STOP a la cinta");
            return error;
        }
    }
    ReadPendingInput();
    return 0;
}

int MarketeTreadmillController::SetSpeed(double mph)
{
    // Without a running test the target is dropped and reported as success; Start sets the targets
    // to zero anyway.
    if (stopFlag_) return 0;
    double value = carried(mph);
    // A positive speed under 0.1 mph would lose its only digit in FormatValue, 0.05 becoming
    // "0000", and so would halt the belt.
    if (value > 0 && value < kLowestSpeed) value = kLowestSpeed;
    std::lock_guard lock(valueLock_);
    targetSpeed_ = value;
    try {
        // From 3.0 mph a target of 3.5 is sent here, while a target of 6.0 is left to the worker,
        // which sends 4.0, 5.0 and 6.0 in successive cycles.
        if (std::fabs(currentSpeed_ - value) >= kRampStep) return 0;  // the worker ramps
        // Stored before the exchange, so a SetIncline that gets the exchange lock first already
        // sends this speed along.
        currentSpeed_ = value;
        return SendSpeedAndIncline(value);
    } catch (const Exception& e) {
        trace(formatted("Ocurrio un error intentando setear la velocidad de la cinta: '%s'", e.what()));
    } catch (...) {
        trace("Ocurrio un error no identificado intentando setear la velocidad de la cinta");
    }
    return kSpeedFailed;
}

int MarketeTreadmillController::SetIncline(double percent)
{
    if (stopFlag_) return 0;
    const double value = carried(percent);
    std::lock_guard exchange(exchangeLock_);
    // The speed reached so far, not the target: during a ramp an incline change must not make the
    // belt jump ahead. The value lock is not needed, as only this one atomic is read.
    const double speed = currentSpeed_;
    trace(formatted("Seteando velocidad e inclinacion de la cinta (SetIncline) (v: %f, i: %f)", speed, value));
    const int result = SendBoth(speed, value);
    // Kept even when the send failed; the next speed sent carries it again.
    incline_ = value;
    return result;
}

// Both callers hold the value lock and the exchange lock is taken here, which keeps the order the
// two locks require. The incline is read under the exchange lock, so an older one cannot go out
// after a SetIncline that has just finished.
int MarketeTreadmillController::SendSpeedAndIncline(double mph)
{
    std::lock_guard exchange(exchangeLock_);
    const double incline = incline_;
    trace(formatted("Enviando velocidad e inclinacion (v:%f, i:%f)", mph, incline));
    const int result = SendBoth(mph, incline);
    currentSpeed_ = mph;
    return result;
}

int MarketeTreadmillController::SendKeepAlive()
{
    std::lock_guard exchange(exchangeLock_);
    trace("Enviando KeepAlive");
    int error = 0;
    Send(keepAliveCommand_.get(), &error);
    return error;
}

void MarketeTreadmillController::ReadPendingInput()
{
    // Asking for the count first limits the read to bytes that have already arrived, so it does
    // not wait for more.
    const int waiting = port_->getInputCount();
    if (waiting <= 0) return;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(waiting));
    int read = 0;
    port_->read(buffer.data(), waiting, &read);
    std::string line =
        "Se leyeron " + std::to_string(read) + " bytes de " + std::to_string(waiting) + " disponibles: [";
    for (int i = 0; i < read; ++i)
        line += shown(buffer[static_cast<std::size_t>(i)]) + ", ";
    trace(line + "]", kReceivedModule);
}

void MarketeTreadmillController::Process()
{
    for (;;) {
        {
            // Seeing the flag and clearing workerRunning_ form one step under the lock. A Start
            // that comes between cycles therefore either keeps this worker, having lowered the
            // flag in time, or finds it ended and makes a new one.
            std::lock_guard lock(workerLock_);
            if (stopFlag_) {
                workerRunning_ = false;
                workerWake_.notify_all();
                return;
            }
        }
        RampAndRead();
        // The worker reports to nobody: a failed send is traced and the next cycle tries again.
        if (const int error = SendKeepAlive()) trace(formatted("Ocurrio un error enviando el KeepAlive: %d", error));
        std::unique_lock lock(workerLock_);
        // The pause follows the exchanges, so a full cycle lasts cycleMs plus their time. The
        // predicate ends the pause as soon as a stop is asked for and ignores spurious wake-ups.
        workerWake_.wait_for(lock, std::chrono::milliseconds(timing_.cycleMs), [this] { return stopFlag_.load(); });
    }
}

void MarketeTreadmillController::RampAndRead()
{
    std::lock_guard lock(valueLock_);
    try {
        const double current = currentSpeed_;
        const double target = targetSpeed_;
        const double gap = target - current;
        if (std::fabs(gap) > kSameSpeed) {
            // From 2.0 toward 4.5 the steps are 3.0, 4.0 and 4.5; copysign gives the step the sign
            // of the gap, so slowing down is ramped alike. The last step takes the target itself,
            // which leaves no remainder.
            const double next = std::fabs(gap) > kRampStep ? current + std::copysign(kRampStep, gap) : target;
            currentSpeed_ = next;
            if (const int error = SendSpeedAndIncline(next))
                trace(formatted("Ocurrio un error enviando velocidad e inclinacion: %d", error));
        }
        ReadPendingInput();
    } catch (const Exception& e) {
        trace(formatted("Ocurrio un error ejecutando el proceso del controlador: '%s'", e.what()));
    } catch (...) {
        trace("Ocurrio un error no controlado ejecutando el proceso del controlador");
    }
}

// Unlike Stop, it sends nothing and has no time limit: the thread uses this object, and destroying
// a std::thread that is still joinable would terminate the program.
void MarketeTreadmillController::EndWorker()
{
    {
        std::lock_guard lock(workerLock_);
        stopFlag_ = true;
        workerWake_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
}
