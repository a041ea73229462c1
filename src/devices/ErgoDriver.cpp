#include "devices/ErgoDriver.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>

#include "trace/Traza.h"

namespace {

// How long a stopping replay's thread waits for the source at most: a replay fills in far less, even on a loaded
// processor, and a source that stalls cannot hold the stop for longer.
constexpr auto kSettleLimit = std::chrono::seconds(2);

// Marks the driver's own main-thread calls, so that stop can refuse to run from inside one.
class InMainThreadCall {
public:
    explicit InMainThreadCall(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
    ~InMainThreadCall() { flag_ = false; }
    InMainThreadCall(const InMainThreadCall&) = delete;
    InMainThreadCall& operator=(const InMainThreadCall&) = delete;

private:
    std::atomic<bool>& flag_;
};

}  // namespace

ErgoDriver::ErgoDriver(Source* source, TSignal* signal, Timing timing)
    : mainThread_(mainThread()),
      source_(source),
      signal_(signal),
      clearFlags_(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(signal->getChannelCount()))),
      bytesPerSample_(signal->getChannelCount() * signal->getStorageWidth() / 8),
      valueBytes_(signal->getStorageWidth() / 8),
      minimumBlock_(signal->getSampleRate() / 15),
      maximumBlock_(signal->getSampleRate()),
      timing_(timing)
{
    Traza::instancia()->imprimir(0, "Creando ErgoDriver");
}

ErgoDriver::~ErgoDriver()
{
    if (thread_.joinable()) stop();
    Traza::instancia()->imprimir(0, "Destruyendo ErgoDriver");
}

int ErgoDriver::start()
{
    Traza::instancia()->imprimir(0, "Iniciando el Thread de procesamiento");
    if (thread_.joinable()) return 0;
    {
        std::lock_guard lock(lock_);
        terminate_ = false;
        blockFailed_ = false;
        handedBlocks_ = 0;
        takenBlocks_ = 0;
    }
    ended_ = false;
    electrodesOff_.clear();
    thread_ = std::thread(&ErgoDriver::Execute, this);
    return 0;
}

int ErgoDriver::stop()
{
    assert(!inMainThreadCall_ && "ErgoDriver::stop called from inside the driver's own main-thread call");
    assert(mainThread_.isMainThread());
    Traza::instancia()->imprimir(0, "Terminando el Thread de procesamiento");
    {
        std::lock_guard lock(lock_);
        terminate_ = true;
        takenAtStop_ = takenBlocks_;
    }
    wake_.notify_all();
    handOffChanged_.notify_all();
    if (thread_.joinable()) {
        // The thread ends once its blocks are taken.
        mainThread_.runPendingUntil([this] { return ended_.load(); });
        thread_.join();
    }
    Traza::instancia()->imprimir(0, "Thread de procesamiento Finalizada");
    return 0;
}

void ErgoDriver::setClearLead(int lead, bool clear)
{
    // A release build has no assertion: a lead outside the signal is traced and changes nothing.
    if (lead < 0 || lead >= signal_->getChannelCount()) {
        Traza::instancia()->imprimir(0, "setClearLead: derivacion %d fuera de rango", lead);
        return;
    }
    clearFlags_[static_cast<std::size_t>(lead)] = clear;
}

std::vector<bool> ErgoDriver::getClearLeads() const
{
    std::vector<bool> flags;
    for (int lead = 0; lead < signal_->getChannelCount(); ++lead)
        flags.push_back(clearFlags_[static_cast<std::size_t>(lead)]);
    return flags;
}

bool ErgoDriver::terminationRequested()
{
    std::lock_guard lock(lock_);
    return terminate_;
}

void ErgoDriver::sleep()
{
    std::unique_lock lock(lock_);
    wake_.wait_for(lock, timing_.poll, [this] { return terminate_; });
}

void ErgoDriver::Execute()
{
    Traza::instancia()->imprimir(0, "Entrando a Thread Execute ()");
    if (source_->start() < 0) {
        Traza::instancia()->imprimir(0, "Error al iniciar ergosource");
        notifyCommunicationError();
    } else {
        Traza::instancia()->imprimir(0, "Source iniciado con exito");
        // The source numbers its frames from its start.
        samplesRead_ = 0;
        pendingPulse_ = -1;
        try {
            if (processBlocks() && settlesSource()) settleSource();
        } catch (const std::exception& error) {
            // Nothing leaves the thread: a failure on its way ends the run like a failing source.
            Traza::instancia()->imprimir(0, "%s", error.what());
            notifyCommunicationError();
        } catch (...) {
            notifyCommunicationError();
        }
        // The source reads on while the main thread takes the blocks read before the stop: it is stopped only then,
        // so a replay that can be held back stops as far ahead of the test as its queue holds.
        waitUntilTaken();
        Traza::instancia()->imprimir(0, "Deteniendo el source");
        if (source_->stop() < 0) {
            Traza::instancia()->imprimir(0, "Error al terminar ergosource");
            notifyCommunicationError();
        } else {
            Traza::instancia()->imprimir(0, "Deteniendo el Source OK");
        }
        Traza::instancia()->imprimir(0, "Saliendo de Thread Execute ()");
    }
    ended_ = true;
}

bool ErgoDriver::processBlocks()
{
    while (!terminationRequested()) {
        if (blockFailed()) {
            notifyCommunicationError();
            return false;
        }
        if (source_->hasError()) {
            // A failed source queues nothing more: what it read before failing is signal like any other.
            while (!terminationRequested() && !blockFailed() && deliverBlock(source_->available() / bytesPerSample_)) {
            }
            notifyCommunicationError();
            return false;
        }
        const int block = waitingBlock();
        if (block == 0)
            sleep();
        else
            deliverBlock(block);
    }
    return true;
}

void ErgoDriver::settleSource()
{
    // A source that has given nothing yet is still starting (a unit's start takes a while): stopped now, it stops
    // before its first frame, as it would have had the thread not waited for it.
    if (samplesRead_ == 0 && source_->available() == 0) return;
    // The thread of an unpaced replay still fills the hand-off, and no further, and lets the source fill its queue:
    // the replay then stops as far ahead of the test as the hand-off and its queue hold, however far the threads had
    // got.
    while (!blockFailed() && !handOffFilledSinceStop()) {
        waitForSource(timing_.fixedBlock);
        if (!deliverBlock(waitingBlock(), true)) return;
    }
    waitForSource(timing_.stopReadAhead);
}

bool ErgoDriver::handOffFilledSinceStop()
{
    const std::lock_guard lock(lock_);
    return handedBlocks_ >= takenAtStop_ + roomBlocks();
}

int ErgoDriver::roomBlocks() const
{
    // An unpaced replay's blocks are small and the main thread is always behind: a second of them lets it go on
    // while the thread waits for its turn on a busy processor.
    return timing_.fixedBlock > 0 ? std::max(1, maximumBlock_ / timing_.fixedBlock) : 1;
}

bool ErgoDriver::settlesSource() const
{
    return timing_.fixedBlock > 0 && timing_.stopReadAhead > 0;
}

void ErgoDriver::waitForSource(int samples)
{
    const auto until = std::chrono::steady_clock::now() + kSettleLimit;
    while (source_->available() / bytesPerSample_ < samples && !source_->hasError() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

int ErgoDriver::waitingBlock()
{
    const int waiting = source_->available() / bytesPerSample_;
    const int fixed = timing_.fixedBlock;
    if (fixed > 0) return waiting < fixed ? 0 : fixed;
    return waiting <= minimumBlock_ ? 0 : waiting;
}

bool ErgoDriver::deliverBlock(int waiting, bool evenWhenStopping)
{
    if (waiting <= 0) return false;
    const int samples = std::min(waiting, maximumBlock_);
    if (!waitForRoom(evenWhenStopping)) return false;
    Block block;
    block.bytes.resize(static_cast<std::size_t>(samples) * static_cast<std::size_t>(bytesPerSample_));
    source_->read(block.bytes.data(), static_cast<int>(block.bytes.size()));
    clearLeads(block.bytes, samples);
    samplesRead_ += samples;
    block.pulses = takeBlockPulses();
    for (int lead = 0; lead < signal_->getChannelCount(); ++lead)
        block.electrodesOff.push_back(source_->isElectrodeOff(lead));
    handOver(std::move(block));
    return true;
}

std::vector<int> ErgoDriver::takeBlockPulses()
{
    // A source that reads ahead of the blocks queues the pulses of frames still to come: each waits for its block,
    // so that it lands on the samples it belongs to.
    std::vector<int> pulses;
    for (;;) {
        if (pendingPulse_ == -1) pendingPulse_ = source_->nextPacemakerPulse();
        if (pendingPulse_ == -1 || pendingPulse_ >= samplesRead_) return pulses;
        pulses.push_back(pendingPulse_);
        pendingPulse_ = -1;
    }
}

void ErgoDriver::clearLeads(std::vector<char>& bytes, int samples)
{
    for (int lead = 0; lead < signal_->getChannelCount(); ++lead) {
        if (!clearFlags_[static_cast<std::size_t>(lead)]) continue;
        for (int sample = 0; sample < samples; ++sample) {
            std::memset(bytes.data() + sample * bytesPerSample_ + lead * valueBytes_, 0,
                        static_cast<std::size_t>(valueBytes_));
        }
    }
}

bool ErgoDriver::waitForRoom(bool evenWhenStopping)
{
    std::unique_lock lock(lock_);
    const auto room = [&] { return static_cast<int>(handOff_.size()) < roomBlocks(); };
    const auto stopping = [&] { return terminate_ && !evenWhenStopping; };
    handOffChanged_.wait(lock, [&] { return stopping() || room(); });
    // Room made by the blocks the stop takes is for the stop's own read-ahead, which counts from what was taken.
    return !stopping() && room();
}

void ErgoDriver::waitUntilTaken()
{
    std::unique_lock lock(lock_);
    handOffChanged_.wait(lock, [this] { return handOff_.empty(); });
}

void ErgoDriver::handOver(Block block)
{
    {
        const std::lock_guard lock(lock_);
        handOff_.push_back(std::move(block));
        ++handedBlocks_;
    }
    mainThread_.post([this] { takeBlock(); });
}

void ErgoDriver::takeBlock()
{
    Block block;
    bool failed = false;
    bool wakeThread = false;
    {
        const std::lock_guard lock(lock_);
        block = std::move(handOff_.front());
        handOff_.pop_front();
        ++takenBlocks_;
        failed = blockFailed_;
        // The thread reads on while this block is handled: woken once half the hand-off is free rather than at every
        // block, it reads several blocks in one turn.
        wakeThread = 2 * static_cast<int>(handOff_.size()) <= roomBlocks();
    }
    if (wakeThread) handOffChanged_.notify_one();
    if (!failed) {
        const InMainThreadCall inCall(inMainThreadCall_);
        electrodesOff_ = block.electrodesOff;
        try {
            for (const int pulse : block.pulses)
                observers_.notify([&](ErgoDriverObserver& o) { o.pacemakerPulse(this, pulse); });
            signal_->appendData(block.bytes.data(), block.bytes.size());
            observers_.notify([&](ErgoDriverObserver& o) { o.newData(this); });
        } catch (const std::exception& error) {
            // A block that failed here ends the run like a failing source.
            Traza::instancia()->imprimir(0, "%s", error.what());
            failed = true;
        } catch (...) {
            failed = true;
        }
    }
    if (!failed) return;
    {
        const std::lock_guard lock(lock_);
        blockFailed_ = true;
    }
}

bool ErgoDriver::isElectrodeOff(int lead)
{
    if (lead < 0 || static_cast<std::size_t>(lead) >= electrodesOff_.size()) return source_->isElectrodeOff(lead);
    return electrodesOff_[static_cast<std::size_t>(lead)];
}

bool ErgoDriver::blockFailed()
{
    const std::lock_guard lock(lock_);
    return blockFailed_;
}

template <class Call>
void ErgoDriver::onMainThread(Call call)
{
    mainThread_.invokeAndWait([this, &call] {
        const InMainThreadCall inCall(inMainThreadCall_);
        call();
    });
}

void ErgoDriver::notifyCommunicationError()
{
    try {
        onMainThread([&] { observers_.notify([&](ErgoDriverObserver& o) { o.communicationError(this); }); });
    } catch (const std::exception& error) {
        Traza::instancia()->imprimir(0, "%s", error.what());
    } catch (...) {
    }
}
