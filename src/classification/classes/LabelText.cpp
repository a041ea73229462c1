#include "classification/classes/LabelText.h"

#include "platform/AsciiCase.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"

namespace labelText {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return equalsIgnoringAsciiCase(a, b);
}

std::string subtypeOnDisk(std::string_view subtype, const char* operation)
{
    std::string onDisk = encoding::utf8ToCp1252(subtype);
    // The conversion writes "?" for what it cannot hold; only a text that
    // comes back unchanged was held whole.
    if (encoding::cp1252ToUtf8(onDisk) != subtype)
        throw Exception(std::string(operation) + " : el subtipo tiene caracteres que no se pueden guardar");
    if (onDisk.size() > maxSubtypeBytes) throw Exception(std::string(operation) + " : el subtipo es demasiado largo");
    return onDisk;
}

}  // namespace labelText
