/*
 * Opens, sets up, uses and closes a serial port, with trace lines that depend on the port's style.
 * openPort runs its steps in turn and hands the first failure to throwPortError, which closes the
 * port, traces and throws. Reads and writes report failure through the returned count instead. The
 * style changes what is traced, not what is returned or thrown.
 */
#include "devices/controllers/ControllerPort.h"

#include <cstdio>

#include "platform/Exception.h"
#include "platform/Translator.h"
#include "trace/Traza.h"

namespace {

constexpr int kTraceModule = 3;
constexpr int kQueueBytes = 256;
// What the open call gives for a device it cannot open.
constexpr int kInvalidHandle = -1;

// Text beyond 511 characters is cut off. A format with a single %s ignores the second string.
std::string formatted(const char* format, const std::string& first, const std::string& second = {})
{
    char text[512];
    std::snprintf(text, sizeof text, format, first.c_str(), second.c_str());
    return text;
}

}  // namespace

ControllerPort::ControllerPort(std::string name, int baudRate, PortTraceStyle style, const SerialTimeouts& timeouts)
    : name_(std::move(name)), baudRate_(baudRate), style_(style), timeouts_(timeouts)
{
}

void ControllerPort::trace(const std::string& text)
{
    Traza::instancia()->imprimir(kTraceModule, text);
}

// Answers true on failure, so that openPort can chain its steps with || and stop at the first that
// fails.
bool ControllerPort::stepFails(bool succeeded, const char* line)
{
    if (!succeeded && stepwise()) trace(line);
    return !succeeded;
}

void ControllerPort::openPort()
{
    // A port already open is kept as it is: its settings are not applied again and nothing is
    // traced.
    if (port_.isOpen()) return;
    if (style_ == PortTraceStyle::Announced) trace("Abriendo Puerto");
    if (!port_.open(name_)) {
        if (style_ == PortTraceStyle::FrameSender) {
            char line[64];
            std::snprintf(line, sizeof line, "Error abriendo el puerto. INVALID_HANDLE_VALUE (%d)", kInvalidHandle);
            trace(line);
        }
        // Called for its trace line alone; the failure is already known.
        stepFails(false, "Error. CreateFile ()");
        throwPortError();
    }
    // No step runs after a failed one, so the error text that throwPortError reads next is still
    // that of the failed step.
    if (stepFails(port_.setQueueSizes(kQueueBytes, kQueueBytes), "Error. SetupComm ()") ||
        stepFails(port_.readLineSettings(), "Error. GetCommState ()") ||
        stepFails(port_.writeLineSettings(baudRate_), "Error. SetCommState ()") ||
        stepFails(port_.setTimeouts(timeouts_), "Error. SetCommTimeouts ()") ||
        stepFails(port_.purge(), "Error. PurgeComm ()"))
        throwPortError();
    if (style_ == PortTraceStyle::FrameSender) trace(formatted("Puerto abierto con exito (%s)", name_));
}

void ControllerPort::throwPortError()
{
    // Taken before the port is closed, as closing could replace the error. The cut to 255
    // characters leaves room for the name in the 512-byte message.
    const std::string systemText = port_.errorText().substr(0, 255);
    // A port opened by an earlier step is not left open behind the exception.
    if (port_.isOpen()) port_.close();
    // The translation serves as the format, so it must keep two %s, the port name first and the
    // system's text second.
    const std::string message = formatted(translated("Error del puerto %s : %s").c_str(), name_, systemText);
    // The style shortens the trace line only; the exception carries the full message either way.
    trace(style_ == PortTraceStyle::StepwiseBareError ? systemText : message);
    throw Exception(message);
}

// On a port that is not open, Announced still traces its closing line, FrameSender traces an error
// and the stepwise styles stay silent; none of them throws.
void ControllerPort::closePort()
{
    switch (style_) {
        case PortTraceStyle::Announced:
            trace("Cerrando Puerto");
            if (port_.isOpen()) port_.close();
            return;
        case PortTraceStyle::FrameSender:
            if (!port_.isOpen())
                trace("Error cerrando el puerto");
            else
                port_.close();
            return;
        case PortTraceStyle::Stepwise:
        case PortTraceStyle::StepwiseBareError:
            if (port_.isOpen())
                trace(port_.close() ? "Puerto cerrado con exito" : "Ocurrio un error intentando cerrar el puerto");
            return;
    }
}

int ControllerPort::readBytes(void* buffer, int count)
{
    const int read = port_.read(buffer, count);
    // A short read is traced as well as a failed one. With 8 bytes expected, 5 read are traced and
    // returned as 5, while a failure is traced as 0 bytes but returned as the negative value.
    if (stepwise() && read < count) {
        char line[128];
        if (read < 0)
            std::snprintf(line, sizeof line, "Error de lectura. Se leyeron %d bytes, se esperaban %d bytes", 0, count);
        else
            std::snprintf(line, sizeof line, "Se leyeron %d bytes, se esperaban %d bytes", read, count);
        trace(line);
    }
    return read;
}

int ControllerPort::writeBytes(const void* buffer, int count)
{
    const int written = port_.write(buffer, count);
    // Only a negative result is traced; a short write shows in the returned count alone, which the
    // caller has to compare.
    if (written < 0 && style_ != PortTraceStyle::Announced) {
        char line[128];
        if (style_ == PortTraceStyle::FrameSender)
            std::snprintf(line, sizeof line, "Error. Escritura invalida. bytes esperados: %d, bytes escritos: %d",
                          count, 0);
        else
            std::snprintf(line, sizeof line, "Error de escritura. Se escribieron %d bytes, se esperaban %d bytes", 0,
                          count);
        trace(line);
    }
    return written;
}

void ControllerPort::purge()
{
    // The outcome is not passed on here, unlike the purge in openPort, whose failure throws.
    port_.purge();
}

bool ControllerPort::drain()
{
    return port_.drain();
}
