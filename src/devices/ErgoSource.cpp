/*
 * Runs a thread that turns the unit's frames into derived lead samples and queues them as bytes
 * for a reader on another thread. Each frame updates the electrode counters, queues its pacemaker
 * pulse if it has one, and then queues its sample. The byte queue, the pulse queue and the running
 * flag each have their own lock, while the counters are atomics. A failure sets the error flag and
 * ends the loop, but the thread object stays joinable until stop, the destructor or the next start
 * joins it. The unit must outlive that join.
 */
#include "devices/ErgoSource.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cassert>
#include <exception>
#include <initializer_list>
#include <system_error>

#include "trace/Traza.h"

namespace {

// What a wait that timed out answers (the value the trace has always shown).
constexpr int kWaitTimedOut = 258;

constexpr const char* kConnectionLost = "Ocurrio un error de conexion y se esta terminando el ciclo de adquisicion";

// The unit channels (by tag) each lead is derived from, in lead order.
const std::initializer_list<int> kChannelsOfLead[ErgoSource::kLeadCount] = {{3}, {2}, {1}, {2, 3}, {1, 3}, {1, 2}, {4},
                                                                            {5}, {8}, {7}, {10},   {9},    {6}};

// Limits a derived value to the signed range of the unit's resolution. Negating a mean can exceed
// it by one: at 12 bits, two channels at -2048 give +2048, which becomes 2047.
std::int16_t clamped(int value)
{
    constexpr int kLowest = -(1 << (ErgoDevice::kResolution - 1));
    constexpr int kHighest = (1 << (ErgoDevice::kResolution - 1)) - 1;
    return static_cast<std::int16_t>(std::clamp(value, kLowest, kHighest));
}

}  // namespace

ErgoSource::DerivedSample ErgoSource::deriveLeads(const UnitSamples& samples)
{
    // c[k] for tag k.
    std::array<int, ErgoDevice::kChannelCount + 1> c{};
    for (int k = 1; k <= ErgoDevice::kChannelCount; ++k)
        c[static_cast<std::size_t>(k)] = samples[static_cast<std::size_t>(k - 1)] - ErgoDevice::kZeroCode;
    // The order must match kChannelsOfLead, which isElectrodeOff indexes by the same lead number.
    // With c[1] = 40, c[2] = 100 and c[3] = 60, the first six values are 60, 100, 40, -80, 10 and
    // 70.
    return {static_cast<std::int16_t>(c[3]), static_cast<std::int16_t>(c[2]),  static_cast<std::int16_t>(c[1]),
            clamped(-(c[2] + c[3]) / 2),     clamped((c[3] - c[1]) / 2),       clamped((c[2] + c[1]) / 2),
            static_cast<std::int16_t>(c[4]), static_cast<std::int16_t>(c[5]),  static_cast<std::int16_t>(c[8]),
            static_cast<std::int16_t>(c[7]), static_cast<std::int16_t>(c[10]), static_cast<std::int16_t>(c[9]),
            static_cast<std::int16_t>(-c[6])};
}

ErgoSource::ErgoSource(ErgoDevice* unit, Timing timing)
    : unit_(unit), timing_(timing), byteQueue_(kSampleBytes, timing.queueSamples)
{
    unit_->getDescription(description_);
}

ErgoSource::~ErgoSource()
{
    // A thread that ended after a failure is still joinable, and destroying a joinable std::thread
    // terminates the program.
    if (thread_.joinable()) stop();
}

int ErgoSource::start()
{
    Traza::instancia()->imprimir(0, "Iniciando el proceso de adquisicion");
    if (thread_.joinable()) {
        std::unique_lock lock(runningLock_);
        // A start during a run succeeds without touching the queues, so samples not read yet
        // survive it.
        if (running_) return 0;
        lock.unlock();
        thread_.join();  // ended by itself after a failure
    }
    {
        std::lock_guard lock(byteLock_);
        byteQueue_.clear();
    }
    {
        std::lock_guard lock(pacemakerLock_);
        pacemakerQueue_.clear();
    }
    stopRequested_ = false;
    // Held until running_ is set. A thread that fails at once needs this lock to clear the flag,
    // so it cannot do so before the flag is set and leave it true for a thread that has ended.
    std::lock_guard lock(runningLock_);
    try {
        thread_ = std::thread(&ErgoSource::acquire, this);
    } catch (const std::system_error&) {
        reportError("Error: No fue posible crear el thread de adquisicion");
        stopRequested_ = true;
        return kThreadNotCreated;
    }
    running_ = true;
    return 0;
}

bool ErgoSource::isAcquiring()
{
    std::lock_guard lock(runningLock_);
    return running_;
}

int ErgoSource::stop()
{
    Traza::instancia()->imprimir(0, "Deteniendo el proceso de adquisicion");
    {
        // Setting the flag under the queue's lock keeps queueSample from testing it, missing the
        // notification and then sleeping for good on a full queue.
        std::lock_guard lock(byteLock_);
        stopRequested_ = true;
    }
    roomFreed_.notify_all();
    bool ended = true;
    {
        std::unique_lock lock(runningLock_);
        // The time limit decides the result, not how long the call may last: after a timeout the
        // join below still waits for the thread, and the call then returns kThreadDidNotEnd.
        // Samples already queued stay readable until the next start.
        ended = threadEnded_.wait_for(lock, timing_.stopWait, [this] { return !running_; });
    }
    if (!ended) {
        Traza::instancia()->imprimir(0, "Error (%d): El thread de adquisicion finalizo en forma incorrecta",
                                     kWaitTimedOut);
        reportError("Error: No fue posible finalizar correctamente el proceso de adquisicion");
    }
    // The owner deletes the transport, the unit and this source next: the thread must be gone first.
    if (thread_.joinable()) thread_.join();
    if (!ended) return kThreadDidNotEnd;
    Traza::instancia()->imprimir(0, "Proceso terminado, se finalizo correctamente");
    return 0;
}

int ErgoSource::available()
{
    std::lock_guard lock(byteLock_);
    return static_cast<int>(byteQueue_.bytes());
}

std::size_t ErgoSource::peakQueuedBytes()
{
    std::lock_guard lock(byteLock_);
    return byteQueue_.peakBytes();
}

int ErgoSource::read(char* dst, int n)
{
    assert(n >= 0);
    std::size_t count = 0;
    {
        std::lock_guard lock(byteLock_);
        // A negative count is asserted in debug builds and reads nothing in the others.
        count = byteQueue_.read(dst, static_cast<std::size_t>(std::max(n, 0)));
    }
    roomFreed_.notify_one();
    return static_cast<int>(count);
}

int ErgoSource::nextPacemakerPulse()
{
    std::lock_guard lock(pacemakerLock_);
    if (pacemakerQueue_.empty()) return -1;
    const int frame = pacemakerQueue_.front();
    pacemakerQueue_.pop_front();
    return frame;
}

// A lead counts as off as soon as one of the channels it is derived from has passed the limit;
// lead 3, for instance, depends on tags 2 and 3. A lead out of range answers false.
bool ErgoSource::isElectrodeOff(int lead)
{
    if (lead < 0 || lead >= kLeadCount) return false;
    return std::any_of(kChannelsOfLead[lead].begin(), kChannelsOfLead[lead].end(), [this](int tag) {
        return electrodeCounters_[static_cast<std::size_t>(tag - 1)] > kElectrodeOffFrames;
    });
}

void ErgoSource::reportError(const char* text)
{
    Traza::instancia()->imprimir(0, "Report Error: %s", text);
    error_ = true;
}

void ErgoSource::zeroElectrodeCounters()
{
    for (std::atomic<int>& counter : electrodeCounters_)
        counter = 0;
}

void ErgoSource::acquire()
{
    ::pthread_setname_np(::pthread_self(), "ergo-source");
    // Nothing may leave the thread: a failure of its own ends acquisition like a lost connection.
    try {
        readFrames();
    } catch (const std::exception& error) {
        reportError(error.what());
    } catch (...) {
        reportError(kConnectionLost);
    }
    timespec cpu{};
    // The clock covers this thread since its creation, so each run adds its own total once.
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        threadCpuNs_ += static_cast<std::int64_t>(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
    // Clearing the flag comes last, so whoever sees the run ended also sees any error it reported.
    std::lock_guard lock(runningLock_);
    running_ = false;
    threadEnded_.notify_all();
}

void ErgoSource::readFrames()
{
    if (unit_->stop() < 0 || unit_->start() < 0) {
        reportError("Ocurrio un error intentando iniciar el equipo");
        return;
    }
    zeroElectrodeCounters();
    Traza::instancia()->imprimir(0, "Comenzando a leer datos del equipo");
    ErgoFrame frame;
    while (!stopRequested_) {
        const int result = unit_->readFrame(frame);
        if (result < 0) {
            if (result == ErgoDevice::kNoValidFrame) traceIntegrityError(frame.frameNumber);
            reportError(kConnectionLost);
            break;
        }
        processFrame(frame);
        // The exchange takes the request and clears it in one step: requests made between two
        // frames merge into one, and one arriving during the restore is kept for the next frame.
        if (baselineRequested_.exchange(false)) {
            if (unit_->restoreBaseline() < 0) {
                reportError("Ocurrio un error de conexion en la comunicacion con el equipo");
                break;
            }
            zeroElectrodeCounters();
        }
    }
    Traza::instancia()->imprimir(0, "Finalizando la lectura de datos del equipo");
    // A lost connection also comes through here, so the unit is still told to stop and a second
    // error may be reported. Only a failed start skips this.
    if (unit_->stop() < 0) {
        reportError("Ocurrio un error intentando detener el equipo");
    } else {
        Traza::instancia()->imprimir(0, "Terminando el cliclo de adquisicion");
    }
}

void ErgoSource::traceIntegrityError(int frameNumber)
{
    const ErgoDevice::RawWords w = unit_->getLastRawWords();
    Traza::instancia()->imprimir(0,
                                 "Ocurrio un error de integridad de datos intentando leer el frame %d [%x, %x, %x, %x, "
                                 "%x, %x, %x, %x, %x, %x, %x]",
                                 frameNumber, w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[0]);
}

void ErgoSource::processFrame(const ErgoFrame& frame)
{
    // The pulse is queued before its frame's sample, so a reader that already has the sample can
    // find the pulse.
    if (frame.pacemaker) {
        std::lock_guard lock(pacemakerLock_);
        pacemakerQueue_.push_back(frame.frameNumber);
    }
    for (std::size_t k = 0; k < electrodeCounters_.size(); ++k) {
        std::atomic<int>& counter = electrodeCounters_[k];
        // Past the limit the count stays put: it only tells whether the limit was passed.
        if (!frame.electrodeOff[k]) {
            // One good frame restarts the count, so only consecutive bad frames add up. With a
            // limit of 3, the fourth marks the channel off and the count rests at 4.
            counter = 0;
        } else if (counter <= kElectrodeOffFrames) {
            counter = counter + 1;
        }
    }
    const DerivedSample leads = deriveLeads(frame.samples);
    std::array<char, kSampleBytes> bytes;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        // Low byte first, in two's complement: -2 becomes 0xFFFE and is stored as FE, FF.
        const auto value = static_cast<std::uint16_t>(leads[static_cast<std::size_t>(lead)]);
        bytes[static_cast<std::size_t>(2 * lead)] = static_cast<char>(value & 0xFFu);
        bytes[static_cast<std::size_t>(2 * lead + 1)] = static_cast<char>(value >> 8);
    }
    queueSample(bytes.data());
}

void ErgoSource::queueSample(const char* sample)
{
    std::unique_lock lock(byteLock_);
    if (!byteQueue_.hasRoomForSample()) {
        // A transport that can hold back lets this thread wait for the reader, which bounds the
        // queue. Otherwise the queue grows, so the thread keeps up with the unit. A stop during
        // the wait drops this one sample.
        if (unit_->canHoldBackFrames()) {
            roomFreed_.wait(lock, [this] { return stopRequested_ || byteQueue_.hasRoomForSample(); });
            if (stopRequested_) return;
        } else {
            byteQueue_.grow();
            Traza::instancia()->imprimir(0, "Cola de adquisicion llena: se amplia a %d muestras",
                                         static_cast<int>(byteQueue_.roomBytes() / kSampleBytes));
        }
    }
    byteQueue_.push(sample);
    const std::size_t peakSeconds = byteQueue_.peakBytes() / (kSampleBytes * ErgoDevice::kSampleRate);
    // Traces once per further whole second of peak: at 1000 samples per second, a peak of 2500
    // counts as 2, and the next line comes at 3000.
    if (peakSeconds > tracedPeakSeconds_) {
        tracedPeakSeconds_ = peakSeconds;
        Traza::instancia()->imprimir(0, "Cola de adquisicion: hasta %d s de senal", static_cast<int>(peakSeconds));
    }
}
