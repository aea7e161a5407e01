#pragma once

// The shared test vectors: one JSON object a line. Each object becomes one
// data row, tagged with its line number and kind, so a failing vector is
// found again in the file at once.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTest>

#include <functional>

namespace quillix::testing {

// Calls `add_row` with a row tag and the object of every non-empty line of
// `path`; fails the test when the file cannot be read.
inline void add_jsonl_rows(const QString& path, const std::function<void(const char* tag, const QJsonObject&)>& add_row)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + QStringLiteral(" is missing")));
    int line = 0;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        ++line;
        if (raw.trimmed().isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(raw).object();
        const QString tag = QStringLiteral("line %1 (%2)").arg(line).arg(object.value("kind").toString());
        add_row(qPrintable(tag), object);
    }
}

}  // namespace quillix::testing
