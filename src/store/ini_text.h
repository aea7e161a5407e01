#pragma once

// The INI layer of the settings file: its bytes in the system encoding, its
// sections and "key = value" lines. Hand-written because inih continues a
// value on any indented line, not only one indented deeper than its key, and
// cuts inline ";" comments that are part of the value here.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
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
    // Keys whose value cannot be trusted: given twice, or on a line that is
    // not valid text in the system encoding.
    QSet<QString> flawed_keys;
    // What could not be read, each naming its line, in the file's order.
    QStringList faults;
};

struct IniEntry {
    QString key;
    QString value;
};

// Reads `bytes` as INI text in the system encoding by the rules for
// hand-edited files and keeps the keys of the section called `name` (letter
// case counts) in `section`. Never fails as a whole: a line that cannot be
// read costs that line only and is described in `faults` (a key on it is
// flawed); a comment that is not valid text costs nothing, and so does
// anything in another section.
void parse_ini(const QByteArray& bytes, const QString& name, IniSection& section);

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
