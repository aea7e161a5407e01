/*
 * Loads Qt's own "qtbase" translations for the given locale from Qt's translations folder and
 * installs them app-wide, installing nothing when no file matches.
 */
#include "ui/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quillix {

bool install_toolkit_translations(QCoreApplication& application, const QLocale& locale)
{
    auto* translator = new QTranslator(&application);
    // For a zh_CN locale this looks for files such as qtbase_zh_CN.qm, then qtbase_zh.qm.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load frees the translator at once rather than leaving an unused child of the
        // application.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace quillix
