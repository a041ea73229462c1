/*
 * Answers each operation except apply() with a message box and reports success. The texts are
 * translated first and then have their values filled in, so a translation must keep the "%s"
 * places. No state is kept between calls.
 */
#include "devices/controllers/TestController.h"

#include <string_view>

#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"

namespace {

bool show(const std::string& text)
{
    notifier().showMessage(text, MessageType::Information, MessageButtons::Ok, translated("Equipo de prueba"));
    return true;
}

// The core has no locale of its own: the decimal separator follows the interface's language.
std::string shownValue(double value)
{
    // 2.5 is shown as "2.5" when the language code starts with "en" and as "2,5" otherwise.
    const std::string_view separator = applicationTranslator().language().starts_with("en") ? "." : ",";
    return numberformat::formatFloat(value, "0.##", separator);
}

}  // namespace

TTestController::TTestController()
{
    check();
}

bool TTestController::check()
{
    return show(translated("Equipo de prueba conectado: no hay ninguna cinta ni bicicleta detrás."));
}

bool TTestController::start()
{
    return show(translated("Equipo de prueba en marcha."));
}

bool TTestController::stop()
{
    return show(translated("Equipo de prueba detenido."));
}

bool TTestController::apply()
{
    // No box here, since setParam() has already reported each value.
    return true;
}

bool TTestController::setParam(const char* name, double value)
{
    // A string_view must not be built from a null pointer, so null becomes an empty name.
    const std::string_view parameter = name ? name : "";
    // Names are matched exactly: "Speed" falls through to the general text that quotes the name.
    const char* text = parameter == "speed"      ? "Velocidad fijada en %s km/h."
                       : parameter == "incline"  ? "Inclinación fijada en %s %."
                       : parameter == "workload" ? "Carga fijada en %s W."
                                                 : nullptr;
    if (text) return show(filledIn(translated(text), {shownValue(value)}));
    return show(filledIn(translated("Valor '%s' fijado en %s."), {std::string(parameter), shownValue(value)}));
}
