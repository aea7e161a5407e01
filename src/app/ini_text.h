#pragma once

// The INI layer of the settings file: its bytes in the system encoding, its
// sections and "key = value" lines. Hand-written because inih continues a
// value on any indented line, not only one indented deeper than its key, and
// cuts inline ";" comments that are part of the value here.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillix {

// The one section a reader asked for.
struct IniSection {
    // False when the text holds no section of that name.
    bool found = false;
    // Keys in lower case; a value continued over lines holds "\n" between them.
    QHash<QString, QString> values;
};

struct IniEntry {
    QString key;
    QString value;
};

// Reads `bytes` as INI text in the system encoding by the rules for
// hand-edited files and keeps the keys of the section called `name` (letter
// case counts) in `section`. Every section is checked. Gives nullopt when the
// whole text parsed, else the description of the first fault, naming its line.
[[nodiscard]] std::optional<QString> parse_ini(const QByteArray& bytes, const QString& name, IniSection& section);

// Writes one section into `bytes`: the header, a "key = value" line per entry
// in order, then an empty line; platform line ends, system encoding. A value
// with line breaks becomes indented continuation lines, so that it reads back
// as one value. Gives nullopt on success, else the description of the fault
// (a value the system encoding cannot hold), naming its key.
[[nodiscard]] std::optional<QString> write_ini(const QString& name, const QList<IniEntry>& entries, QByteArray& bytes);

// Adds a "key = value" line behind the last key of a section that write_ini
// wrote into `bytes`, for a value of ASCII characters given as bytes: a text
// of megabytes in base64 is not worth a detour through a string. ASCII is
// the same bytes in every system encoding.
void append_ascii_entry(QByteArray& bytes, QStringView key, const QByteArray& value);

// `text` in single quotes for the description of a fault, cut short so that a
// huge line or value cannot flood the message box that shows it.
[[nodiscard]] QString quoted_for_fault(QStringView text);

}  // namespace quillix
