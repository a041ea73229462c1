#include "devices/controllers/SerialController.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Exception.h"
#include "platform/Translator.h"
#include "trace/Traza.h"

namespace {

constexpr int kTraceModule = 3;
constexpr int kQueueBytes = 256;

std::string formatted(const char* format, const std::string& first, const std::string& second = {})
{
    char text[512];
    std::snprintf(text, sizeof text, format, first.c_str(), second.c_str());
    return text;
}

}  // namespace

SerialController::SerialController(std::string portName, int baudRate, PortTraceStyle style,
                                   const ControllerTiming& timing)
    : portName_(std::move(portName)), baudRate_(baudRate), style_(style), timing_(timing)
{
}

void SerialController::trace(const std::string& text)
{
    Traza::instancia()->imprimir(kTraceModule, text);
}

void SerialController::openAndCheck()
{
    openPort();
    if (check()) return;
    closePort();
    const std::string message = formatted(
        translated("No se pudo establecer comunicación con el equipo de zozodazavu (puerto %s)").c_str(), portName_);
    trace(message);
    throw Exception(message);
}

bool SerialController::stepFails(bool succeeded, const char* line)
{
    if (!succeeded && style_ != PortTraceStyle::Announced) trace(line);
    return !succeeded;
}

void SerialController::openPort()
{
    if (port_.isOpen()) return;
    if (style_ == PortTraceStyle::Announced) trace("Abriendo Puerto");
    if (stepFails(port_.open(portName_), "Error. CreateFile ()") ||
        stepFails(port_.setQueueSizes(kQueueBytes, kQueueBytes), "Error. SetupComm ()") ||
        stepFails(port_.readLineSettings(), "Error. GetCommState ()") ||
        stepFails(port_.writeLineSettings(baudRate_), "Error. SetCommState ()") ||
        stepFails(port_.setTimeouts(timing_.timeouts), "Error. SetCommTimeouts ()") ||
        stepFails(port_.purge(), "Error. PurgeComm ()"))
        throwPortError();
}

void SerialController::throwPortError()
{
    const std::string systemText = port_.errorText().substr(0, 255);
    // A port opened by an earlier step is not left open behind the exception.
    if (port_.isOpen()) port_.close();
    const std::string message = formatted(translated("Error del puerto %s : %s").c_str(), portName_, systemText);
    trace(style_ == PortTraceStyle::StepwiseBareError ? systemText : message);
    throw Exception(message);
}

void SerialController::closePort()
{
    if (style_ == PortTraceStyle::Announced) {
        trace("Cerrando Puerto");
        if (port_.isOpen()) port_.close();
        return;
    }
    if (!port_.isOpen()) return;
    trace(port_.close() ? "Puerto cerrado con exito" : "Ocurrio un error intentando cerrar el puerto");
}

int SerialController::readBytes(void* buffer, int count)
{
    const int read = port_.read(buffer, count);
    if (style_ != PortTraceStyle::Announced) {
        char line[128];
        if (read < 0)
            std::snprintf(line, sizeof line, "Error de lectura. Se leyeron %d bytes, se esperaban %d bytes", 0, count);
        else if (read < count)
            std::snprintf(line, sizeof line, "Se leyeron %d bytes, se esperaban %d bytes", read, count);
        if (read < count) trace(line);
    }
    return read;
}

int SerialController::writeBytes(const void* buffer, int count)
{
    const int written = port_.write(buffer, count);
    if (written < 0 && style_ != PortTraceStyle::Announced) {
        char line[128];
        std::snprintf(line, sizeof line, "Error de escritura. Se escribieron %d bytes, se esperaban %d bytes", 0,
                      count);
        trace(line);
    }
    return written;
}

void SerialController::pause() const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(timing_.pauseMs));
}

void SerialController::purgeQueues()
{
    port_.purge();
}

bool SerialController::exchange(const Exchange& exchange)
{
    if (exchange.purgeFirst) purgeQueues();
    const int commandSize = static_cast<int>(exchange.command.size());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (exchange.lines.perAttempt) trace(exchange.lines.perAttempt);
        CommandBytes answer(static_cast<std::size_t>(exchange.answerSize));
        const bool answered = writeBytes(exchange.command.data(), commandSize) == commandSize &&
                              readBytes(answer.data(), exchange.answerSize) == exchange.answerSize;
        if (answered) {
            const bool accepted = exchange.accepts(answer);
            const char* line = accepted ? exchange.lines.accepted : exchange.lines.refused;
            if (line) trace(line);
            if (accepted && exchange.pauseAfterEvery) pause();
            if (accepted || !exchange.retryOnRefusal) return accepted;
        }
        pause();
    }
    if (exchange.lines.failed) trace(exchange.lines.failed);
    return false;
}
