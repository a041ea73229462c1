#pragma once
// The report's own language, which may differ from the windows': the texts
// the report code writes onto the page come from the report's catalogue
// (domain "ErgoReport") like the definitions' texts, and its dates take the
// form of that language.
//
// reportText marks its Spanish source text for xgettext (keyword reportText:2),
// so the catalogue template holds the code's texts beside the definitions'.

#include <QLocale>
#include <QString>
#include <string>

class Translator;

QString reportText(const Translator& translator, const char* text);

// The locale of the report's dates for the setting "language/report": the user's own when the setting is
// empty or names the user's language (so its country's form stays), else the language's usual one.
QLocale reportLocale(const std::string& languageSetting);
