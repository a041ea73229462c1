#include "devices/ErgoDriver.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>

#include "trace/Traza.h"

ErgoDriver::ErgoDriver(Source* source, TSignal* signal, Timing timing)
    : mainThread_(mainThread()),
      source_(source),
      signal_(signal),
      clearFlags_(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(signal->getChannelCount()))),
      bytesPerSample_(signal->getChannelCount() * signal->getStorageWidth() / 8),
      valueBytes_(signal->getStorageWidth() / 8),
      minimumBlock_(signal->getSampleRate() / 15),
      maximumBlock_(signal->getSampleRate()),
      block_(static_cast<std::size_t>(maximumBlock_) * static_cast<std::size_t>(bytesPerSample_), 0),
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
        std::lock_guard lock(wakeLock_);
        terminate_ = false;
    }
    ended_ = false;
    thread_ = std::thread(&ErgoDriver::Execute, this);
    return 0;
}

int ErgoDriver::stop()
{
    assert(!inMainThreadCall_ && "ErgoDriver::stop called from inside the driver's own main-thread call");
    assert(mainThread_.isMainThread());
    Traza::instancia()->imprimir(0, "Terminando el Thread de procesamiento");
    {
        std::lock_guard lock(wakeLock_);
        terminate_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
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
    std::lock_guard lock(wakeLock_);
    return terminate_;
}

void ErgoDriver::sleep()
{
    std::unique_lock lock(wakeLock_);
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
            processBlocks();
        } catch (const std::exception& error) {
            // A main-thread call that threw ends the run like a failing source.
            Traza::instancia()->imprimir(0, "%s", error.what());
            notifyCommunicationError();
        } catch (...) {
            notifyCommunicationError();
        }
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

void ErgoDriver::processBlocks()
{
    while (!terminationRequested()) {
        if (source_->hasError()) {
            // A failed source queues nothing more: what it read before failing is signal like any other.
            while (!terminationRequested() && deliverBlock(source_->available() / bytesPerSample_)) {
            }
            notifyCommunicationError();
            return;
        }
        const int waiting = source_->available() / bytesPerSample_;
        const int fixed = timing_.fixedBlock;
        if (fixed > 0 ? waiting < fixed : waiting <= minimumBlock_) {
            sleep();
            continue;
        }
        deliverBlock(fixed > 0 ? fixed : waiting);
    }
}

bool ErgoDriver::deliverBlock(int waiting)
{
    if (waiting <= 0) return false;
    const int samples = std::min(waiting, maximumBlock_);
    blockBytes_ = samples * bytesPerSample_;
    std::fill(block_.begin(), block_.end(), 0);
    source_->read(block_.data(), blockBytes_);
    clearLeads(samples);
    samplesRead_ += samples;
    handOverBlockPulses();
    appendData();
    notifyNewData();
    return true;
}

void ErgoDriver::handOverBlockPulses()
{
    // A source that reads ahead of the blocks queues the pulses of frames still to come: each waits for its block,
    // so that it lands on the samples it belongs to.
    for (;;) {
        if (pendingPulse_ == -1) pendingPulse_ = source_->nextPacemakerPulse();
        if (pendingPulse_ == -1 || pendingPulse_ >= samplesRead_) return;
        notifyPacemakerPulse(pendingPulse_);
        pendingPulse_ = -1;
    }
}

void ErgoDriver::clearLeads(int samples)
{
    for (int lead = 0; lead < signal_->getChannelCount(); ++lead) {
        if (!clearFlags_[static_cast<std::size_t>(lead)]) continue;
        for (int sample = 0; sample < samples; ++sample) {
            std::memset(block_.data() + sample * bytesPerSample_ + lead * valueBytes_, 0,
                        static_cast<std::size_t>(valueBytes_));
        }
    }
}

template <class Call>
void ErgoDriver::onMainThread(Call call)
{
    mainThread_.invokeAndWait([this, &call] {
        struct Flag {
            std::atomic<bool>& flag;
            explicit Flag(std::atomic<bool>& f) : flag(f) { flag = true; }
            ~Flag() { flag = false; }
        } inCall(inMainThreadCall_);
        call();
    });
}

void ErgoDriver::notifyPacemakerPulse(int sample)
{
    onMainThread([&] { observers_.notify([&](ErgoDriverObserver& o) { o.pacemakerPulse(this, sample); }); });
}

void ErgoDriver::appendData()
{
    onMainThread([&] { signal_->appendData(block_.data(), static_cast<std::size_t>(blockBytes_)); });
}

void ErgoDriver::notifyNewData()
{
    onMainThread([&] { observers_.notify([&](ErgoDriverObserver& o) { o.newData(this); }); });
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
