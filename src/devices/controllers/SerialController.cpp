/*
 * Runs a command as a bounded loop of attempts, each writing the whole command and reading a fixed
 * number of answer bytes. Derived controllers describe the command in an Exchange and get back
 * whether it was accepted. They call openAndCheck() from their own constructor, since it depends
 * on their check().
 */
#include "devices/controllers/SerialController.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "devices/controllers/AttemptListener.h"
#include "platform/Exception.h"
#include "platform/Translator.h"

SerialController::SerialController(std::string portName, int baudRate, PortTraceStyle style,
                                   const ControllerTiming& timing)
    : timing_(timing), port_(std::move(portName), baudRate, style, timing.timeouts)
{
}

void SerialController::openAndCheck()
{
    port_.openPort();
    if (check()) return;
    // Closed explicitly, because an exception leaving a derived constructor skips that class's
    // destructor and the closePort() call there.
    port_.closePort();
    char message[512];
    std::snprintf(message, sizeof message,
                  translated("No se pudo establecer comunicación con el equipo de zozodazavu (puerto %s)").c_str(),
                  port_.name().c_str());
    trace(message);
    throw Exception(message);
}

void SerialController::pause() const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(timing_.pauseMs));
}

bool SerialController::exchange(const Exchange& exchange)
{
    if (exchange.purgeFirst) purgeQueues();
    const int commandSize = static_cast<int>(exchange.command.size());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        tellAttempt(attempt + 1, kAttempts);
        if (exchange.lines.perAttempt) trace(exchange.lines.perAttempt);
        CommandBytes answer(static_cast<std::size_t>(exchange.answerSize));
        // A short write skips the read, and a partial answer counts as none.
        const bool answered = writeBytes(exchange.command.data(), commandSize) == commandSize &&
                              readBytes(answer.data(), exchange.answerSize) == exchange.answerSize;
        if (answered) {
            const bool accepted = exchange.accepts(answer);
            const char* line = accepted ? exchange.lines.accepted : exchange.lines.refused;
            if (line) trace(line);
            if (accepted && exchange.pauseAfterEvery) pause();
            // With retryOnRefusal set, a refused answer has its line traced and then falls through
            // to the pause and the next attempt.
            if (accepted || !exchange.retryOnRefusal) return accepted;
        }
        pause();
    }
    if (exchange.lines.failed) trace(exchange.lines.failed);
    return false;
}
