#include "ui/common/SaveFailure.h"

#include "platform/Translator.h"

std::string saveFailureText(const std::string& reason)
{
    std::string message = translated("No se pudieron guardar los cambios del estudio: %s");
    if (const std::size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, reason);
    return message;
}
