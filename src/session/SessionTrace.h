#pragma once
// Every line that the live test traces goes to the trace log's second module.

#include <string>

#include "trace/Traza.h"

inline void traceSession(const std::string& text)
{
    constexpr int kSessionModule = 2;
    Traza::instancia()->imprimir(kSessionModule, text);
}
