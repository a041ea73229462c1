#pragma once
// The language an empty language setting stands for: the user's interface
// language where the program has it, else English. The windows and the
// report follow the same rule.

#include <QLocale>
#include <string>

// "es", "it" or "pt" for those languages of the locale, anything else "en".
std::string userInterfaceLanguage(const QLocale& locale);
