/*
 * Drives a machine by ASCII frames, each sent through exchange with an answer of the frame's own
 * length expected. start reads the node from the registry settings, and stop and setParam reuse
 * it, so they address node '2' until the first start. Targets are scaled to whole numbers within
 * the machine's ranges before they are framed.
 */
#include "devices/controllers/KipMachinesController.h"

#include <cstdio>

#include "devices/controllers/TargetEncoding.h"
#include "platform/AsciiCase.h"
#include "platform/RegistryFile.h"

namespace {

constexpr int kBaudRate = 4800;
constexpr const char* kConfigKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";

// Only the first character counts, so "12" gives node '1'. A missing or non-string setting gives
// '2', an empty one a zero byte.
char nodeSetting()
{
    const auto value = RegistryFile::currentUser().readValue(kConfigKey, "controller/nodeID");
    const std::string text = value && value->type == RegistryValue::Type::String ? value->text : "2";
    return text.empty() ? '\0' : text.front();
}

}  // namespace

TKipMachinesController::TKipMachinesController(const char* port, const ControllerTiming& timing)
    : SerialController(port ? port : "", kBaudRate, PortTraceStyle::StepwiseBareError, timing)
{
    openAndCheck();
    node_ = '2';
}

TKipMachinesController::~TKipMachinesController()
{
    closePort();
}

std::string TKipMachinesController::frame(char node, const std::string& command, const std::string& digits)
{
    std::string body = node + command + digits;
    unsigned sum = 0;
    for (const char byte : body)
        sum += static_cast<unsigned char>(byte);
    char checkDigits[8];
    std::snprintf(checkDigits, sizeof checkDigits, "%04u", sum % 256);
    // For node '2' and "ST" the bytes 50, 83 and 84 add up to 217, printed "0217"; skipping two
    // digits leaves "17" and the frame ";2ST17:".
    return ";" + body + (checkDigits + 2) + ":";
}

bool TKipMachinesController::send(const std::string& frameText, const char* line)
{
    // The answer's length matters, not its content: the test passed here accepts whatever bytes
    // arrive.
    return exchange({CommandBytes(frameText.begin(), frameText.end()),
                     static_cast<int>(frameText.size()),
                     [](const CommandBytes&) { return true; },
                     {line}});
}

bool TKipMachinesController::check()
{
    return true;
}

bool TKipMachinesController::start()
{
    node_ = nodeSetting();
    return send(frame(node_, "GO"), "Enviando comando START");
}

bool TKipMachinesController::stop()
{
    return send(frame(node_, "ST"), "Enviando comando STOP");
}

bool TKipMachinesController::apply()
{
    return true;
}

bool TKipMachinesController::setParam(const char* name, double value)
{
    const std::string_view target = name ? name : "";
    if (equalsIgnoringAsciiCase(target, "speed"))
        return send(frame(node_, "V", fourDigits(speedValue(value))), "Enviando comando SET PARAM SPEED");
    if (equalsIgnoringAsciiCase(target, "incline"))
        return send(frame(node_, "E", fourDigits(inclineValue(value))), "Enviando comando SET PARAM INCLINE");
    if (equalsIgnoringAsciiCase(target, "workload"))
        return send(frame(node_, "N", fourDigits(workloadValue(value))), "Enviando comando SET PARAM WORKLOAD");
    return false;
}

int TKipMachinesController::speedValue(double kmPerHour)
{
    // 40 km/h gives 400, and faster targets stay there.
    return truncatedWithin(nonNegativeTarget(kmPerHour) * 10, 0, 400);
}

int TKipMachinesController::inclineValue(double percent)
{
    return truncatedWithin(nonNegativeTarget(percent) * 10, 0, 200);
}

int TKipMachinesController::workloadValue(double watts)
{
    const int value = truncatedWithin(nonNegativeTarget(watts), 0, 800);
    // Only 0 is raised: 1 to 9 watts go out as they are.
    return value == 0 ? 10 : value;
}
