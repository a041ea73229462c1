/*
 * Drives the acquisition unit through one-byte commands and recovers aligned frames from its byte
 * stream. Commands pass through sendCommand and incoming bytes through read, which fold transport
 * failures into -30001. A frame is found by its sync byte but accepted only when its channel tags
 * are in order. Public operations call one another while holding the lock, so it has to stay
 * recursive.
 */
#include "devices/ErgoDevice.h"

#include <thread>

#include "trace/Traza.h"

namespace {

// The hunt may consume this many bytes before the body is read regardless.
constexpr int kReadBudget = ErgoDevice::kFrameBytes;

// The first byte is the low one, the reverse of channelWord: bytes 0x18, 0x00 give 0x0018 here and
// 0x1800 there. These words serve the trace, not the decoding.
unsigned wireWord(std::uint8_t first, std::uint8_t second)
{
    return first + 256u * second;
}

// Word k starts at body byte 2k, high byte first. Bytes 0x18, 0x00 give 0x1800, which is tag 1
// with sample 2048.
unsigned channelWord(const std::array<std::uint8_t, ErgoDevice::kBodyBytes>& body, int k)
{
    return static_cast<unsigned>(body[static_cast<std::size_t>(2 * k)]) << 8 |
           body[static_cast<std::size_t>(2 * k + 1)];
}

// The tags must run from 1 to 10. This is what proves alignment, because a sample can contain the
// sync value too: 2048 on channel 1 travels as 0x18, 0x00.
bool tagsAreInOrder(const std::array<std::uint8_t, ErgoDevice::kBodyBytes>& body)
{
    for (int k = 0; k < ErgoDevice::kChannelCount; ++k) {
        if ((channelWord(body, k) >> 12) != static_cast<unsigned>(k + 1)) return false;
    }
    return true;
}

}  // namespace

ErgoDevice::ErgoDevice(ConnectionBase* transport, Timing timing) : transport_(transport), timing_(timing) {}

int ErgoDevice::open()
{
    std::lock_guard guard(lock_);
    const int result = transport_->open();
    if (result < 0) {
        Traza::instancia()->imprimir(0, "Error (%d): Ocurrio un error intentando abrir el puerto", result);
        return kNoCommunication;
    }
    if (purge() < 0) return kNoCommunication;
    Traza::instancia()->imprimir(0, "Puerto abierto correctamente");
    return 0;
}

int ErgoDevice::purge()
{
    std::lock_guard guard(lock_);
    int result = transport_->purgeInput();
    if (result < 0) {
        Traza::instancia()->imprimir(
            0, "Error (%d): Ocurrio un error intentando purgar el buffer de entrada del puerto", result);
        return kNoCommunication;
    }
    result = transport_->purgeOutput();
    if (result < 0) {
        Traza::instancia()->imprimir(0, "Error (%d): Ocurrio un error intentando purgar el buffer de salida del puerto",
                                     result);
        return kNoCommunication;
    }
    return 0;
}

int ErgoDevice::sendCommand(std::uint8_t command, const char* name)
{
    std::lock_guard guard(lock_);
    int written = 0;
    const int result = transport_->write(&command, 1, &written);
    // A write that times out can succeed with nothing sent, so the count is checked as well as the
    // result.
    if (result < 0 || written < 1) {
        Traza::instancia()->imprimir(0, "Error (%d): No se pudo enviar el comando %s - %d bytes escritos", result, name,
                                     written);
        return kNoCommunication;
    }
    return 0;
}

int ErgoDevice::identify()
{
    std::lock_guard guard(lock_);
    Traza::instancia()->imprimir(0, "Consultando Id del equipo");
    // A streaming unit is silenced and its leftovers purged first; otherwise a byte of frame data
    // could be taken for the identify reply.
    const bool stopped = stop() == 0;
    Traza::instancia()->imprimir(0, "Enviando CMD_ID");
    if (!stopped || sendCommand(CMD_ID, "CMD_ID") < 0) return kNoCommunication;

    std::uint8_t reply = 0;
    int count = 0;
    const int result = transport_->read(&reply, 1, &count);
    if (result < 0) {
        Traza::instancia()->imprimir(0, "Error (%d): No se pudo leer la respuesta al comando CMD_ID - %d bytes leidos",
                                     result, count);
        return kNoCommunication;
    }
    if (count < 1) {
        Traza::instancia()->imprimir(0, "Error en operacion de lectura: 1 byte esperado, %d bytes leidos", count);
        return kNoCommunication;
    }
    if (reply != DEVICE_ID) {
        Traza::instancia()->imprimir(0, "Error: Equipo incorrecto Id = %d",
                                     static_cast<int>(static_cast<std::int8_t>(reply)));
        return kWrongDevice;
    }
    Traza::instancia()->imprimir(0, "Respuesta OK. Equipo correcto");
    return 0;
}

int ErgoDevice::start()
{
    std::lock_guard guard(lock_);
    frameCounter_ = 0;
    Traza::instancia()->imprimir(0, "Enviando CMD_START");
    return sendCommand(CMD_START, "CMD_START");
}

int ErgoDevice::stop()
{
    std::lock_guard guard(lock_);
    Traza::instancia()->imprimir(0, "Enviando CMD_STOP");
    int result = sendCommand(CMD_STOP, "CMD_STOP");
    // The wait comes before the purge because bytes arriving after it would stay queued and be
    // read as the next reply or frame. The lock is held meanwhile, so other locked calls wait too.
    if (transport_->hasBytesInFlight()) std::this_thread::sleep_for(timing_.afterStop);
    if (result == 0 && purge() < 0) result = kNoCommunication;
    return result;
}

int ErgoDevice::restoreBaseline()
{
    std::lock_guard guard(lock_);
    Traza::instancia()->imprimir(0, "Enviando CMD_BASELINE_RESTORE");
    return sendCommand(CMD_BASELINE_RESTORE, "CMD_BASELINE_RESTORE");
}

int ErgoDevice::read(void* buf, int n)
{
    std::lock_guard guard(lock_);
    int count = 0;
    const int result = transport_->read(buf, n, &count);
    if (result < 0) {
        Traza::instancia()->imprimir(0, "Error (%d): No se pudo realizar una lectura", result);
        return kNoCommunication;
    }
    if (count < n) {
        Traza::instancia()->imprimir(0, "Operacion de lectura: %d bytes esperados, %d bytes leidos", n, count);
        return count;
    }
    return n;
}

bool ErgoDevice::readByte(std::uint8_t& byte)
{
    // A time-out gives 0 and a failure -30001, so both come out as false.
    return read(&byte, 1) == 1;
}

void ErgoDevice::keepRawWords(std::uint8_t status, const std::array<std::uint8_t, kBodyBytes>& body)
{
    lastRawWords_[0] = static_cast<std::uint16_t>(wireWord(kSyncByte, status));
    for (int k = 0; k < kChannelCount; ++k) {
        lastRawWords_[static_cast<std::size_t>(k + 1)] = static_cast<std::uint16_t>(
            wireWord(body[static_cast<std::size_t>(2 * k)], body[static_cast<std::size_t>(2 * k + 1)]));
    }
}

ErgoDevice::RawWords ErgoDevice::getLastRawWords() const
{
    // The copy is made under the lock, so its words all belong to one body. It is all zeros until
    // a first complete body has been read.
    std::lock_guard guard(lock_);
    return lastRawWords_;
}

// Alternates between hunting for a sync byte and reading a body until the tags fit or the budget
// is spent. Discarded bytes are not searched again: after a bad body the hunt resumes with the
// byte that follows it.
int ErgoDevice::receiveFrame(std::uint8_t& status, std::array<std::uint8_t, kBodyBytes>& body)
{
    int consumed = 0;
    for (;;) {
        // The hunt for the sync byte; a hunt that runs out of budget leaves sync and status 0.
        status = 0;
        // With no sync byte in sight the hunt ends after 23 bytes, and the next 20 are still read
        // as a body, which counts if its tags are in order.
        while (consumed <= kReadBudget) {
            std::uint8_t byte = 0;
            if (!readByte(byte)) return kNoCommunication;
            ++consumed;
            if (byte == kSyncByte) {
                if (!readByte(status)) return kNoCommunication;
                ++consumed;
                break;
            }
            Traza::instancia()->imprimir(0, "Descartando 1 byte de cabecera [%x]", byte);
        }
        if (read(body.data(), kBodyBytes) != kBodyBytes) return kNoCommunication;
        consumed += kBodyBytes;
        // Kept before the tag check, so that a rejected body can be traced too.
        keepRawWords(status, body);
        if (tagsAreInOrder(body)) return 0;
        const RawWords& w = lastRawWords_;
        Traza::instancia()->imprimir(
            0, "Descartando cuerpo del frame invalido [%x, %x, %x, %x, %x, %x, %x, %x, %x, %x, %x]", w[0], w[1], w[2],
            w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]);
        // If the sync byte came first, a bad body brings the count to exactly 22 and one more hunt
        // is allowed. A single discarded byte makes it 23, and the call gives up.
        if (consumed > kReadBudget) return kNoValidFrame;
    }
}

int ErgoDevice::readFrame(ErgoFrame& out)
{
    std::lock_guard guard(lock_);
    // Cleared first, so a failed read leaves zero samples and no flags from an earlier frame.
    out = ErgoFrame{};
    std::uint8_t status = 0;
    std::array<std::uint8_t, kBodyBytes> body;
    const int result = receiveFrame(status, body);
    if (result == 0) {
        out.status = static_cast<std::uint16_t>((static_cast<unsigned>(kSyncByte) << 8 | status) & 0x0FFFu);
        out.pacemaker = status == kPacemakerStatus;
        for (int k = 0; k < kChannelCount; ++k) {
            // The mask drops the tag: 0x1800 becomes 0x800, or 2048. The electrode limits apply to
            // this bare code.
            const auto sample = static_cast<std::uint16_t>(channelWord(body, k) & 0x0FFFu);
            out.samples[static_cast<std::size_t>(k)] = sample;
            out.electrodeOff[static_cast<std::size_t>(k)] = isElectrodeOffCode(sample);
        }
    }
    // A failed read uses up a number too, so lost frames show as gaps in the numbering of the good
    // ones.
    out.frameNumber = frameCounter_++;
    return result;
}
