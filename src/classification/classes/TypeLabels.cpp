/*
 * Maps a basic type number to a message id by array position, then has the application translator
 * turn that id into text.
 */
#include "classification/classes/TypeLabels.h"

#include <array>

#include "platform/Translator.h"

namespace {

constexpr std::array<const char*, 5> messageIds = {"%N", "%V", "%F", "%S", "%U"};

}  // namespace

const char* typeLabelMessageId(int basicType)
{
    // Checked before the cast, which would turn -1 into a huge index.
    if (basicType < 0 || basicType >= static_cast<int>(messageIds.size())) return nullptr;
    return messageIds[static_cast<std::size_t>(basicType)];
}

std::string translateTypeLabel(int basicType)
{
    const char* id = typeLabelMessageId(basicType);
    return id != nullptr ? applicationTranslator().translate(typeLabelDomain, id) : std::string();
}
