/*
 * Runs a body and turns an exception from it into a trace line, an error message and a false
 * result. runCommand has one fixed wording, while runGuarded takes its texts from the caller. When
 * runGuarded is used inside a runCommand body, it ends the failure itself, so the outer call sees
 * a normal return.
 */
#include "ui/common/CommandBoundary.h"

#include <exception>
#include <string>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "trace/Traza.h"

bool runCommand(const char* unit, const char* operation, const std::function<void()>& body)
{
    std::string message;
    try {
        body();
        return true;
    } catch (const Exception& exception) {
        message = exception.message();
    } catch (const std::exception& exception) {
        message = exception.what();
    } catch (...) {
        message = "";
    }
    Traza::instancia()->imprimir(0, "Error. Ocurrio una excepcion en %s::%s '%s'", unit, operation, message.c_str());
    notifier().showMessage(message, MessageType::Error, MessageButtons::Ok);
    return false;
}

bool runGuarded(const std::string& tracePrefix, const GuardTexts& texts, const std::function<void()>& body)
{
    std::string text;
    try {
        body();
        return true;
    } catch (const Exception& exception) {
        text = exception.message();
    } catch (const std::exception& exception) {
        text = exception.what();
    } catch (...) {
        // There is no exception text to append here, so this case reports on its own and returns
        // before the shared lines below.
        Traza::instancia()->imprimir(0, tracePrefix + texts.unspecified);
        notifier().showMessage(translated(texts.unspecified), MessageType::Error, MessageButtons::Ok);
        return false;
    }
    Traza::instancia()->imprimir(0, tracePrefix + texts.traced + text);
    notifier().showMessage(translated(texts.shown) + text, MessageType::Error, MessageButtons::Ok);
    return false;
}
