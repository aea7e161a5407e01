#pragma once

// The home folder a test gives the program, so that nothing it writes
// reaches the user's own. POSIX systems read HOME; on Windows the program
// reads USERPROFILE, which the system sets for every process, so both are
// set.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

namespace quillix::testing {

// For this process and the children it starts with its environment.
inline void use_home_folder(const QString& path)
{
    qputenv("HOME", QFile::encodeName(path));
#ifdef Q_OS_WIN
    qputenv("USERPROFILE", QDir::toNativeSeparators(path).toLocal8Bit());
#endif
}

// For a child started with `environment`.
inline void use_home_folder(QProcessEnvironment& environment, const QString& path)
{
    environment.insert(QStringLiteral("HOME"), path);
#ifdef Q_OS_WIN
    environment.insert(QStringLiteral("USERPROFILE"), QDir::toNativeSeparators(path));
#endif
}

}  // namespace quillix::testing
