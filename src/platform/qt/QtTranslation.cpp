#include "platform/qt/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool useQtTranslation(const std::string& language)
{
    // One for the whole run, emptied and loaded again at each change of language.
    static QTranslator translator;
    QCoreApplication::removeTranslator(&translator);
    // qtbase holds the texts of the widgets and dialogs; the qt_ catalogues only gather every module's.
    if (!translator.load(QLocale(QString::fromStdString(language)), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}
