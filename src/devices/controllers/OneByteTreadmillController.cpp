/*
 * Runs treadmills that take a command byte, with four digits after it for a target, and answer
 * with that byte plus 0x10. The three kinds share the code and differ in a constant table: the
 * trace texts, the accepted check digits and the speed conversion. Each public call builds an
 * exchange and leaves sending, attempts and time-outs to the serial base class.
 */
#include "devices/controllers/OneByteTreadmillController.h"

#include <cstring>

#include "devices/controllers/TargetEncoding.h"
#include "platform/AsciiCase.h"
#include "platform/Translator.h"

namespace {

constexpr int kBaudRate = 4800;
constexpr const char* kAccepted = "Respuesta correcta";
constexpr const char* kRefused = "Respuesta incorrecta";
constexpr const char* kNotSent = "No se pudo enviar el comando";

// Leaves out the first text, which the other kinds use to announce a command before it is sent.
constexpr CommandLines challengerLines(const char* accepted, const char* refused, const char* failed)
{
    return {nullptr, accepted, refused, failed};
}

// The tables are filled by position. The command texts stand in the order check, start, first
// stop, second stop, speed, incline, so swapping two entries compiles and only mislabels the
// trace.
const OneByteKind kChallenger{
    PortTraceStyle::Announced,
    "1",
    TChallengerStressTrakController::speedValue,
    challengerLines("Envio comando [0xC0]. Respuesta OK", "Envio comando [0xC0]. Respuesta incorrecta",
                    "Comando [0xC0]. Error en el envio del comando"),
    challengerLines("Envio comando [0xA1]. Respuesta OK", "Envio comando [0xA1]. Respuesta incorrecta",
                    "Comando [0xA1]. Error en el envio del comando"),
    challengerLines(nullptr, nullptr, "Envio comando [0xAA]. Respuesta incorrecta o error al envio"),
    challengerLines("Envio comando [0xA2]. Respuesta OK", "Envio comando [0xA2]. Respuesta incorrecta",
                    "Comando [0xA2]. Error en el envio del comando"),
    challengerLines("Envio comando [0xA3]. Respuesta OK", "Envio comando [0xA3]. Respuesta incorrecta",
                    "Comando [0xA3]. Error en el envio del comando"),
    challengerLines("Envio comando [0xA4]. Respuesta OK", "Envio comando [0xA4]. Respuesta incorrecta",
                    "Comando [0xA4]. Error en el envio del comando"),
    "Parametro invalido [%s]",
};

const OneByteKind kParkerV2{
    PortTraceStyle::Stepwise,
    "123",
    TParkerTreadmillControllerV2::speedValue,
    {"Enviando comando CHECK"},
    {"Enviando comando START", kAccepted, kRefused, kNotSent},
    {"Enviando comando STOP", kAccepted, kRefused, kNotSent},
    {"Enviando comando 0xA2", kAccepted, kRefused, kNotSent},
    {},
    {"Enviando comando SET PARAM", kAccepted, kRefused, kNotSent},
    "Parametro invalido (SetParam)",
};

const OneByteKind kTrackmaster{
    PortTraceStyle::Stepwise,
    "123",
    TTrackmasterTreadmillController::speedValue,
    {"Enviando comando CHECK"},
    {"Enviando comando START"},
    {"Enviando comando STOP", kAccepted, kRefused, "Respuesta incorrecta o no se pudo enviar el comando"},
    {nullptr, kAccepted, kRefused, kNotSent},
    {"Enviando comando SET PARAM SPEED", kAccepted, kRefused, kNotSent},
    {"Enviando comando SET PARAM INCLINE", kAccepted, kRefused, kNotSent},
    "SET PARAM Parametro invalido",
};

}  // namespace

OneByteTreadmillController::OneByteTreadmillController(const OneByteKind& kind, const char* port,
                                                       const ControllerTiming& timing)
    : SerialController(port ? port : "", kBaudRate, kind.portStyle, timing), kind_(kind)
{
    // Runs in this constructor's body, when kind_ is set and a virtual call reaches this class's
    // check.
    openAndCheck();
}

OneByteTreadmillController::~OneByteTreadmillController()
{
    closePort();
}

bool OneByteTreadmillController::check()
{
    return exchange({{0xC0},
                     2,
                     [this](const CommandBytes& answer) {
                         // The zero test is needed because strchr also finds the terminator of the
                         // digit list, so a zero byte would pass as an accepted digit.
                         return answer[0] == 0xD0 && answer[1] != 0 &&
                                std::strchr(kind_.acceptedCheckDigits, answer[1]) != nullptr;
                     },
                     kind_.check});
}

bool OneByteTreadmillController::command(std::uint8_t code, const std::string& digits, const CommandLines& lines)
{
    // A speed value of 50 goes out as 0xA3 followed by the characters 0050, and the one-byte
    // answer has to be 0xB3.
    CommandBytes bytes{code};
    bytes.insert(bytes.end(), digits.begin(), digits.end());
    const std::uint8_t expected = code + 0x10;
    return exchange({bytes, 1, [expected](const CommandBytes& answer) { return answer[0] == expected; }, lines});
}

bool OneByteTreadmillController::start()
{
    // A machine that refused the standstill targets will not take the start either: going on would only add
    // two more series of time-outs before the operator hears of it.
    return setParam("speed", 0) && setParam("incline", 0) && command(0xA1, {}, kind_.start);
}

bool OneByteTreadmillController::stop()
{
    // Stopping takes two commands, and the second goes out only once the first was answered with
    // 0xBA. The first is also repeated after a wrong answer, not just after silence, and pauses
    // after every attempt.
    Exchange first{{0xAA}, 1, [](const CommandBytes& answer) { return answer[0] == 0xBA; }, kind_.stopFirst};
    first.retryOnRefusal = true;
    first.pauseAfterEvery = true;
    if (!exchange(first)) return false;
    return command(0xA2, {}, kind_.stopSecond);
}

bool OneByteTreadmillController::apply()
{
    // Nothing is left to do, as setParam has already sent each target.
    return true;
}

bool OneByteTreadmillController::setParam(const char* name, double value)
{
    const std::string_view target = name ? name : "";
    if (equalsIgnoringAsciiCase(target, "speed"))
        return command(0xA3, fourDigits(kind_.speedValue(value)), kind_.speed);
    if (equalsIgnoringAsciiCase(target, "incline"))
        return command(0xA4, fourDigits(inclineValue(value)), kind_.incline);
    trace(filledIn(kind_.invalidName, {std::string(target)}));
    return false;
}

int OneByteTreadmillController::inclineValue(double percent)
{
    // Tenths of a percent, brought down to a multiple of 5 by the integer division: 3.8 % gives
    // 38, then 7, then 35, which is 3.5 %.
    return truncatedWithin(nonNegativeTarget(percent) * 10, 0) / 5 * 5;
}

TChallengerStressTrakController::TChallengerStressTrakController(const char* port, const ControllerTiming& timing)
    : OneByteTreadmillController(kChallenger, port, timing)
{
}

int TChallengerStressTrakController::speedValue(double kmPerHour)
{
    // Tenths of a mile per hour, the added 0.5 turning truncation into rounding: 8 km/h is about
    // 49.7, becomes 50.2 and is sent as 50. From about 16 km/h upward the value stays at 100.
    return truncatedWithin(nonNegativeTarget(kmPerHour) * 10 * kMilesPerKilometre + 0.5, 0, 100);
}

TParkerTreadmillControllerV2::TParkerTreadmillControllerV2(const char* port, const ControllerTiming& timing)
    : OneByteTreadmillController(kParkerV2, port, timing)
{
}

int TParkerTreadmillControllerV2::speedValue(double kmPerHour)
{
    // Rounded like the Challenger's but without its limit of 100, so 20 km/h gives 124.
    return truncatedWithin(nonNegativeTarget(kmPerHour) * 10 * kMilesPerKilometre + 0.5, 0);
}

TTrackmasterTreadmillController::TTrackmasterTreadmillController(const char* port, const ControllerTiming& timing)
    : OneByteTreadmillController(kTrackmaster, port, timing)
{
}

int TTrackmasterTreadmillController::speedValue(double kmPerHour)
{
    // Tenths of km/h, neither converted to miles nor rounded: 7.28 km/h gives 72. The range of 5
    // to 100 means that lower targets, 0 included, go out as 0.5 km/h.
    return truncatedWithin(nonNegativeTarget(kmPerHour) * 10, 5, 100);
}
