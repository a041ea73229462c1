/*
 * Drives a treadmill over a 4800 baud serial line with raw byte commands whose answers are mostly
 * compared byte for byte. Construction opens the port and requires a good check(), otherwise it
 * throws. Each setParam() call sends a complete frame at once, which leaves apply() nothing to do.
 * Commands go through the base class's exchange(), except the start byte, which has to be written
 * repeatedly even after it has been accepted.
 */
#include "devices/controllers/ParkerTreadmillController.h"

#include "devices/controllers/TargetEncoding.h"
#include "platform/AsciiCase.h"

namespace {

constexpr int kBaudRate = 4800;
constexpr int kStartWrites = 3;
constexpr std::uint8_t kStart = 0xA2;
constexpr std::uint8_t kStarted = 0xB2;
constexpr const char* kAccepted = "Respuesta correcta";
constexpr const char* kRefused = "Respuesta incorrecta";
constexpr const char* kNotSent = "No se pudo enviar el comando";

}  // namespace

TParkerTreadmillController::TParkerTreadmillController(const char* port, const ControllerTiming& timing)
    : SerialController(port ? port : "", kBaudRate, PortTraceStyle::Stepwise, timing)
{
    // Called here and not from the base constructor because check() is virtual: only from this
    // constructor body does the call reach this class's version.
    openAndCheck();
    incline_ = 0;
}

TParkerTreadmillController::~TParkerTreadmillController()
{
    closePort();
}

bool TParkerTreadmillController::check()
{
    return exchange({{0xC0},
                     2,
                     [](const CommandBytes& answer) {
                         return answer == CommandBytes{0xD0, '3'};
                     },
                     {"Enviando comando CHECK"}});
}

bool TParkerTreadmillController::start()
{
    // Bytes left over from an earlier command would otherwise be read as the answer to the first
    // start write.
    purgeQueues();
    // The machine takes the start only after it has seen it three times; the last answer decides.
    bool accepted = false;
    for (int write = 0; write < kStartWrites; ++write) {
        trace("Enviando comando START");
        std::uint8_t answer = 0;
        // Silence or a failed write leaves accepted as it was, while a wrong byte clears it: 0xB2
        // then two silences succeeds, 0xB2 then 0x00 fails.
        if (writeBytes(&kStart, 1) == 1 && readBytes(&answer, 1) == 1) accepted = answer == kStarted;
        pause();
    }
    if (!accepted) {
        trace("Respuesta recibida incorrecta");
        return false;
    }
    Exchange memoryReset{{0xA8, 0xA6, '0', '0'},
                         1,
                         [](const CommandBytes&) { return true; },
                         {"Enviando comando MEMORY RESET", "Respuesta OK", nullptr, kNotSent}};
    // The queues were already purged before the start writes and are not discarded again here. The
    // test above accepts any byte, so the reset fails only after three attempts without an answer.
    memoryReset.purgeFirst = false;
    return exchange(memoryReset);
}

bool TParkerTreadmillController::stop()
{
    return exchange({{0xA8, 0xAA},
                     2,
                     [](const CommandBytes& answer) {
                         return answer == CommandBytes{0xB8, 0xBA};
                     },
                     {"Enviando comando STOP", kAccepted, kRefused, kNotSent}});
}

bool TParkerTreadmillController::apply()
{
    return true;
}

bool TParkerTreadmillController::setParam(const char* name, double value)
{
    const std::string_view target = name ? name : "";
    // The stored value changes before the exchange, so after a refused frame the next call still
    // sends the new value.
    if (equalsIgnoringAsciiCase(target, "speed")) speed_ = speedValue(value);
    if (equalsIgnoringAsciiCase(target, "incline")) incline_ = inclineValue(value);
    // Speed 62 and incline 15 give eleven bytes: 0xA1 0xA3 "0062" 0xA4 "0015".
    CommandBytes frame{0xA1, 0xA3};
    for (const char digit : fourDigits(speed_))
        frame.push_back(static_cast<std::uint8_t>(digit));
    frame.push_back(0xA4);
    for (const char digit : fourDigits(incline_))
        frame.push_back(static_cast<std::uint8_t>(digit));
    return exchange({frame,
                     3,
                     [](const CommandBytes& answer) {
                         return answer == CommandBytes{0xB1, 0xB3, 0xB4};
                     },
                     {"Enviando comando SET PARAM", kAccepted, kRefused, kNotSent}});
}

int TParkerTreadmillController::speedValue(double kmPerHour)
{
    // 10 km/h gives 62.1 and is sent as 62; 1 km/h gives 6.2 and is raised to 10; 20 km/h gives
    // 124.3 and is held at 100.
    return truncatedWithin(nonNegativeTarget(kmPerHour) * 10 * kMilesPerKilometre, 10, 100);
}

int TParkerTreadmillController::inclineValue(double percent)
{
    return truncatedWithin(nonNegativeTarget(percent) * 10, 0);
}
