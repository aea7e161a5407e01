#include "app/ini_text.h"

#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

namespace quillix {

namespace {

// Lines quoted in a description are cut so that a huge line cannot flood the
// warning box.
constexpr qsizetype MAX_QUOTED_CHARS = 40;

QString line_end()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

// Qt's converter for the system encoding calls itself "Locale"; the user is
// better served by what it stands for.
QString system_encoding_name()
{
#ifdef Q_OS_WIN
    return QStringLiteral("the ANSI code page");
#else
    // Qt takes the system encoding of every Unix to be UTF-8.
    return QStringLiteral("UTF-8");
#endif
}

// Walks the lines of a text or of bytes without copying them. Lines end at
// "\n", "\r" or "\r\n", so files written on any platform read alike.
template <typename View>
class LineWalker {
public:
    explicit LineWalker(View text) : text_(text) { }

    bool next(View& line)
    {
        if (pos_ >= text_.size())
            return false;
        qsizetype end = pos_;
        while (end < text_.size() && text_[end] != u'\n' && text_[end] != u'\r')
            ++end;
        line = text_.sliced(pos_, end - pos_);
        if (end + 1 < text_.size() && text_[end] == u'\r' && text_[end + 1] == u'\n')
            ++end;
        pos_ = end + 1;
        ++number_;
        return true;
    }

    // The 1-based number of the line last given by next().
    int number() const { return number_; }

private:
    View text_;
    qsizetype pos_ = 0;
    int number_ = 0;
};

// Decodes the bytes in the system encoding into `text`; on a byte sequence
// that is not valid text there, names the line that holds it.
std::optional<QString> decode_system_text(const QByteArray& bytes, QString& text)
{
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    text = decoder.decode(bytes);
    if (!decoder.hasError())
        return std::nullopt;
    // Line ends are single ASCII bytes in every system encoding, so the faulty
    // line can be found by decoding the lines one by one.
    LineWalker<QByteArrayView> lines(bytes);
    for (QByteArrayView line; lines.next(line);) {
        QStringDecoder line_decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QString decoded = line_decoder.decode(line);
        if (line_decoder.hasError())
            return QStringLiteral("line %1 holds bytes that are not valid text in the system encoding (%2)")
                .arg(QString::number(lines.number()), system_encoding_name());
    }
    return QStringLiteral("the file is not valid text in the system encoding (%1)").arg(system_encoding_name());
}

std::optional<QString> parse_text(QStringView text, const QString& name, IniSection& section)
{
    QSet<QString> sections_seen;
    QSet<QString> keys_seen;
    bool in_section = false;
    bool in_wanted = false;
    // The value that an indented line continues; its key line's indent.
    QString other_value;
    QString* open_value = nullptr;
    qsizetype key_indent = 0;

    LineWalker<QStringView> lines(text);
    auto fault = [&lines](const QString& message, QStringView shown) {
        return message.arg(QString::number(lines.number()), quoted_for_fault(shown));
    };
    for (QStringView line; lines.next(line);) {
        qsizetype indent = 0;
        while (indent < line.size() && line[indent].isSpace())
            ++indent;
        if (indent == line.size())
            continue;
        if (line[indent] == u'#' || line[indent] == u';')
            continue;
        const QStringView content = line.trimmed();
        if (open_value && indent > key_indent) {
            open_value->append(u'\n');
            open_value->append(content);
            continue;
        }
        open_value = nullptr;

        if (content.size() >= 3 && content.front() == u'[' && content.back() == u']') {
            const QString header = content.sliced(1, content.size() - 2).toString();
            if (sections_seen.contains(header))
                return fault(QStringLiteral("line %1: the section header %2 appears a second time"), content);
            sections_seen.insert(header);
            keys_seen.clear();
            in_section = true;
            in_wanted = header == name;
            section.found = section.found || in_wanted;
            continue;
        }
        if (!in_section)
            return fault(QStringLiteral("line %1 comes before the first section header: %2"), content);

        qsizetype split = 0;
        while (split < content.size() && content[split] != u'=' && content[split] != u':')
            ++split;
        const QStringView key_text = content.left(split).trimmed();
        if (split == content.size() || key_text.isEmpty())
            return fault(QStringLiteral("line %1 is not a key, a comment or a section header: %2"), content);
        const QString key = key_text.toString().toLower();
        if (keys_seen.contains(key))
            return fault(QStringLiteral("line %1: the key %2 appears a second time in its section"), key);
        keys_seen.insert(key);

        const QString value = content.sliced(split + 1).trimmed().toString();
        if (in_wanted) {
            open_value = &section.values.insert(key, value).value();
        } else {
            other_value = value;
            open_value = &other_value;
        }
        key_indent = indent;
    }
    return std::nullopt;
}

// A value with line breaks (possible only from a hand-edited file) is written
// as indented continuation lines, so that it reads back as one value.
QString written_value(const QString& value)
{
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            out += line_end() + u'\t';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<QString> parse_ini(const QByteArray& bytes, const QString& name, IniSection& section)
{
    QString text;
    if (auto fault = decode_system_text(bytes, text))
        return fault;
    return parse_text(text, name, section);
}

std::optional<QString> write_ini(const QString& name, const QList<IniEntry>& entries, QByteArray& bytes)
{
    const QString eol = line_end();
    QString content = u'[' + name + u']' + eol;
    for (const IniEntry& entry : entries)
        content += entry.key + QStringLiteral(" = ") + written_value(entry.value) + eol;
    content += eol;

    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    bytes = encoder.encode(content);
    if (!encoder.hasError())
        return std::nullopt;
    bytes.clear();
    // Name the value at fault; on UTF-8 systems only an unpaired surrogate
    // gets here, elsewhere any character outside the code page.
    QString culprit = QStringLiteral("a value");
    for (const IniEntry& entry : entries) {
        QStringEncoder probe(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray encoded = probe.encode(entry.value);
        if (probe.hasError()) {
            culprit = QStringLiteral("the value of %1").arg(entry.key);
            break;
        }
    }
    return QStringLiteral("%1 holds characters that the system encoding (%2) cannot represent")
        .arg(culprit, system_encoding_name());
}

void append_ascii_entry(QByteArray& bytes, QStringView key, const QByteArray& value)
{
    const QByteArray eol = line_end().toLatin1();
    if (bytes.endsWith(eol + eol))
        bytes.chop(eol.size());
    bytes.reserve(bytes.size() + key.size() + 3 + value.size() + 2 * eol.size());
    bytes += key.toLatin1();
    bytes += " = ";
    bytes += value;
    bytes += eol;
    bytes += eol;
}

QString quoted_for_fault(QStringView text)
{
    if (text.size() <= MAX_QUOTED_CHARS)
        return u'\'' + text.toString() + u'\'';
    return u'\'' + text.left(MAX_QUOTED_CHARS).toString() + QStringLiteral("…'");
}

}  // namespace quillix
