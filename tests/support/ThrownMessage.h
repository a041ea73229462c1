#pragma once
// The text of the Exception a call throws, for the tables of refused inputs.

#include <string>

#include "platform/Exception.h"

// The message of the Exception that call throws; "(nothing thrown)" when it returns.
template <class Call>
std::string thrownMessage(Call call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(nothing thrown)";
}
