#pragma once
// The text of the Exception a call throws, or "(no failure)".

#include <string>

#include "platform/Exception.h"

template <typename Call>
std::string failureOf(Call&& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(no failure)";
}
