#include "store/ini_text.h"

#include "platform/system_text.h"

#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

namespace quillix {

namespace {

// Lines quoted in a description are cut so that a huge line cannot flood the
// warning box.
constexpr qsizetype MAX_QUOTED_CHARS = 40;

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

// The first non-blank byte of a line, or -1 for a blank line; line ends,
// blanks and the comment marks are ASCII in every system encoding.
int first_byte(QByteArrayView line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\f' && c != '\v')
            return static_cast<unsigned char>(c);
    }
    return -1;
}

// Reads the lines one by one, so that one that is not valid text costs only
// itself: a comment with a byte of another encoding in it costs nothing, a
// key line makes that key untrusted.
class SectionReader {
public:
    SectionReader(const QString& name, IniSection& section) : name_(name), section_(section) { }

    void read(const QByteArray& bytes)
    {
        LineWalker<QByteArrayView> lines(bytes);
        for (QByteArrayView line; lines.next(line);) {
            line_number_ = lines.number();
            const int first = first_byte(line);
            // Blank lines and comments neither end a value nor continue it.
            if (first < 0 || first == '#' || first == ';')
                continue;
            // A byte order mark opens the file only; elsewhere it is text.
            QStringDecoder decoder(QStringConverter::System,
                                   line_number_ == 1 ? QStringConverter::Flag::Stateless
                                                     : QStringConverter::Flag::Stateless |
                                                           QStringConverter::Flag::ConvertInitialBom);
            const QString text = decoder.decode(line);
            read_line(text, !decoder.hasError());
        }
    }

private:
    void fault(const QString& message)
    {
        section_.faults.append(message);
    }

    void read_line(QStringView line, bool valid)
    {
        const QString invalid = QStringLiteral("第 %1 行含有不符合系统编码（%2）的字节")
                                    .arg(QString::number(line_number_), system_encoding_name());
        qsizetype indent = 0;
        while (indent < line.size() && line[indent].isSpace())
            ++indent;
        const QStringView content = line.trimmed();
        if (open_value_ && indent > key_indent_) {
            if (!valid && in_wanted_) {
                fault(invalid);
                section_.flawed_keys.insert(open_key_);
            }
            open_value_->append(u'\n');
            open_value_->append(content);
            return;
        }
        open_value_ = nullptr;

        if (content.size() >= 3 && content.front() == u'[' && content.back() == u']') {
            const QString header = content.sliced(1, content.size() - 2).toString();
            const bool wanted = header == name_;
            // A section seen before goes on where it stopped; its keys are
            // still counted, so a key given in both is caught.
            if (wanted && sections_seen_.contains(header))
                fault(QStringLiteral("第 %1 行：节标题 %2 重复出现")
                          .arg(QString::number(line_number_), quoted_for_fault(content)));
            if (!sections_seen_.contains(header))
                keys_seen_[header] = {};
            sections_seen_.insert(header);
            current_ = header;
            in_section_ = true;
            in_wanted_ = wanted;
            section_.found = section_.found || wanted;
            if (!valid)
                fault(invalid);
            return;
        }
        if (!in_section_) {
            fault(QStringLiteral("第 %1 行在第一个节标题之前：%2")
                      .arg(QString::number(line_number_), quoted_for_fault(content)));
            return;
        }

        qsizetype split = 0;
        while (split < content.size() && content[split] != u'=' && content[split] != u':')
            ++split;
        const QStringView key_text = content.left(split).trimmed();
        if (split == content.size() || key_text.isEmpty()) {
            if (in_wanted_)
                fault(QStringLiteral("第 %1 行既不是键，也不是注释或节标题：%2")
                          .arg(QString::number(line_number_), quoted_for_fault(content)));
            return;
        }
        const QString key = key_text.toString().toLower();
        QSet<QString>& seen = keys_seen_[current_];
        const bool repeated = seen.contains(key);
        seen.insert(key);
        const QString value = content.sliced(split + 1).trimmed().toString();
        if (!in_wanted_) {
            other_value_ = value;
            open_value_ = &other_value_;
            key_indent_ = indent;
            return;
        }
        if (repeated) {
            // Neither value can be trusted over the other.
            fault(QStringLiteral("第 %1 行：键 %2 在本节中重复出现")
                      .arg(QString::number(line_number_), quoted_for_fault(key)));
            section_.flawed_keys.insert(key);
            other_value_ = value;
            open_value_ = &other_value_;
        } else {
            if (!valid) {
                fault(invalid);
                section_.flawed_keys.insert(key);
            }
            open_value_ = &section_.values.insert(key, value).value();
        }
        open_key_ = key;
        key_indent_ = indent;
    }

    const QString& name_;
    IniSection& section_;
    int line_number_ = 0;
    QSet<QString> sections_seen_;
    QHash<QString, QSet<QString>> keys_seen_;
    QString current_;
    bool in_section_ = false;
    bool in_wanted_ = false;
    // The value that an indented line continues, its key and its key line's
    // indent.
    QString other_value_;
    QString* open_value_ = nullptr;
    QString open_key_;
    qsizetype key_indent_ = 0;
};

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
            out += native_line_end() + u'\t';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void parse_ini(const QByteArray& bytes, const QString& name, IniSection& section)
{
    SectionReader(name, section).read(bytes);
}

std::optional<QString> write_ini(const QString& name, const QList<IniEntry>& entries, QByteArray& bytes)
{
    const QString eol = native_line_end();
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
    QString culprit = QStringLiteral("某个值");
    for (const IniEntry& entry : entries) {
        QStringEncoder probe(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray encoded = probe.encode(entry.value);
        if (probe.hasError()) {
            culprit = QStringLiteral("%1 的值").arg(entry.key);
            break;
        }
    }
    return QStringLiteral("%1含有系统编码（%2）无法表示的字符").arg(culprit, system_encoding_name());
}

void append_ascii_entry(QByteArray& bytes, QStringView key, const QByteArray& value)
{
    const QByteArray eol = native_line_end().toLatin1();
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
