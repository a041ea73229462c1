/*
 * Maps the locale's language to a two-letter code, whatever its country: pt_BR and pt_PT both give
 * "pt".
 */
#include "platform/qt/InterfaceLanguage.h"

std::string userInterfaceLanguage(const QLocale& locale)
{
    switch (locale.language()) {
        case QLocale::Spanish:
            return "es";
        case QLocale::Italian:
            return "it";
        case QLocale::Portuguese:
            return "pt";
        default:
            return "en";
    }
}
