/*
 * Looks up report texts and chooses the locale for a language setting.
 */
#include "reports/layer/ReportLanguage.h"

#include "platform/Translator.h"

QString reportText(const Translator& translator, const char* text)
{
    return QString::fromStdString(translator.translate("ErgoReport", text));
}

QLocale reportLocale(const std::string& languageSetting)
{
    const QLocale user;
    if (languageSetting.empty()) return user;
    const QLocale chosen(QString::fromStdString(languageSetting));
    // A user on es_MX with the setting "es" keeps es_MX and its regional forms.
    return chosen.language() == user.language() ? user : chosen;
}
