#include "app/settings_file.h"

#include "app/atomic_file.h"
#include "app/base64_text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>
#include <utility>

namespace quillix {

namespace {

const QString SECTION = QStringLiteral("Settings");

// The file holds a dozen short lines and at most the text of the text area;
// anything larger is not a file this program wrote, and reading it whole would
// only cost memory.
constexpr qint64 MAX_FILE_SIZE = 64LL * 1024 * 1024;

// Lines quoted in a description are cut so that a huge line cannot flood the
// warning box.
constexpr qsizetype MAX_QUOTED_CHARS = 40;

struct BooleanWord {
    const char* word;
    bool value;
};

static const BooleanWord BOOLEAN_WORDS[] = {
    {"1", true},   {"yes", true}, {"true", true},   {"on", true},
    {"0", false},  {"no", false}, {"false", false}, {"off", false},
};

QString line_end()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

QString quoted(QStringView text)
{
    if (text.size() <= MAX_QUOTED_CHARS)
        return u'\'' + text.toString() + u'\'';
    return u'\'' + text.left(MAX_QUOTED_CHARS).toString() + QStringLiteral("…'");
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
    explicit LineWalker(View text) : text_(text) {}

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

// Decodes the file in the system encoding; nullopt when some byte sequence is
// not valid text there, with the line that holds it in `error`.
std::optional<QString> decode_file(const QByteArray& bytes, QString& error)
{
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    // Line ends are single ASCII bytes in every system encoding, so the faulty
    // line can be found by decoding the lines one by one.
    LineWalker<QByteArrayView> lines(bytes);
    for (QByteArrayView line; lines.next(line);) {
        QStringDecoder line_decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QString decoded = line_decoder.decode(line);
        if (line_decoder.hasError()) {
            error = QStringLiteral("line %1 holds bytes that are not valid text in the system encoding (%2)")
                        .arg(QString::number(lines.number()), system_encoding_name());
            return std::nullopt;
        }
    }
    error = QStringLiteral("the file is not valid text in the system encoding (%1)").arg(system_encoding_name());
    return std::nullopt;
}

struct ParsedFile {
    bool has_settings = false;
    // The keys of the "Settings" section, in lower case.
    QHash<QString, QString> settings;
};

// Parses the INI text by the rules for hand-edited files; gives the
// description of the first fault, or nullopt when the text parsed.
std::optional<QString> parse_ini(QStringView text, ParsedFile& parsed)
{
    QSet<QString> sections_seen;
    QSet<QString> keys_seen;
    bool in_section = false;
    bool in_settings = false;
    // The value that an indented line continues; its key line's indent.
    QString other_value;
    QString* open_value = nullptr;
    qsizetype key_indent = 0;

    LineWalker<QStringView> lines(text);
    auto fault = [&lines](const QString& message, QStringView shown) {
        return message.arg(QString::number(lines.number()), quoted(shown));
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
            const QString name = content.sliced(1, content.size() - 2).toString();
            if (sections_seen.contains(name))
                return fault(QStringLiteral("line %1: the section header %2 appears a second time"), content);
            sections_seen.insert(name);
            keys_seen.clear();
            in_section = true;
            in_settings = name == SECTION;
            parsed.has_settings = parsed.has_settings || in_settings;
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
        if (in_settings) {
            open_value = &parsed.settings.insert(key, value).value();
        } else {
            other_value = value;
            open_value = &other_value;
        }
        key_indent = indent;
    }
    return std::nullopt;
}

// Decimal digits with an optional sign; nullopt for anything else, the empty
// text included, and for values that do not fit an int.
std::optional<int> to_whole_number(QStringView text)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos == text.size())
        return std::nullopt;
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > limit)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

std::optional<bool> to_boolean(QStringView text)
{
    for (const BooleanWord& entry : BOOLEAN_WORDS) {
        if (text.compare(QLatin1StringView(entry.word), Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    return std::nullopt;
}


// Strict UTF-8: no replacement characters, and a leading byte order mark is
// part of the text rather than dropped.
std::optional<QString> decode_utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

class SettingsSection {
public:
    explicit SettingsSection(const QHash<QString, QString>& values) : values_(values) {}

    std::optional<QString> value(const QString& key) const
    {
        const auto it = values_.constFind(key);
        if (it == values_.constEnd())
            return std::nullopt;
        return *it;
    }

    QString text(const QString& key, const QString& fallback) const { return value(key).value_or(fallback); }

    // Each reader sets `target` or gives the description of the fault.
    std::optional<QString> read_whole_number(const QString& key, int fallback, int& target) const
    {
        const std::optional<QString> raw = value(key);
        if (!raw) {
            target = fallback;
            return std::nullopt;
        }
        const std::optional<int> number = to_whole_number(*raw);
        if (!number)
            return QStringLiteral("%1: %2 is not a whole number").arg(key, quoted(*raw));
        target = *number;
        return std::nullopt;
    }

    std::optional<QString> read_boolean(const QString& key, bool fallback, bool& target) const
    {
        const std::optional<QString> raw = value(key);
        if (!raw) {
            target = fallback;
            return std::nullopt;
        }
        const std::optional<bool> flag = to_boolean(*raw);
        if (!flag)
            return QStringLiteral("%1: %2 is not a boolean (1, yes, true, on / 0, no, false, off)")
                .arg(key, quoted(*raw));
        target = *flag;
        return std::nullopt;
    }

private:
    const QHash<QString, QString>& values_;
};

// Reads the keys in their fixed order, each option set as soon as its key is
// read; stops at the first value that does not convert.
std::optional<QString> read_options(const SettingsSection& section, AppOptions& options)
{
    options.current_font_family = section.text(QStringLiteral("font_family"), QStringLiteral("Consolas"));
    if (auto fault = section.read_whole_number(QStringLiteral("font_size"), 12, options.current_font_size))
        return fault;
    // `text_color` is the older name of the digit colour: a fallback only.
    const QString text_color = section.text(QStringLiteral("text_color"), QString());
    options.digit_color = section.text(QStringLiteral("digit_color"),
                                       text_color.isEmpty() ? QStringLiteral("black") : text_color);
    options.operator_color = section.text(QStringLiteral("operator_color"), QStringLiteral("red"));
    options.result_color = section.text(QStringLiteral("result_color"), QStringLiteral("blue"));
    if (auto fault = section.read_boolean(QStringLiteral("use_thousands_separator"), false,
                                          options.use_thousands_separator))
        return fault;
    if (auto fault = section.read_boolean(QStringLiteral("restrict_input"), false, options.restrict_input))
        return fault;
    if (auto fault = section.read_boolean(QStringLiteral("topmost"), false, options.topmost))
        return fault;
    if (auto fault = section.read_whole_number(QStringLiteral("decimal_places"), -1, options.decimal_places))
        return fault;
    options.round_mode = section.text(QStringLiteral("round_mode"), QStringLiteral("round"));
    if (auto fault = section.read_boolean(QStringLiteral("auto_copy_result"), true, options.auto_copy_result))
        return fault;
    return std::nullopt;
}

LoadOutcome with_status(LoadStatus status)
{
    LoadOutcome outcome;
    outcome.status = status;
    return outcome;
}

LoadOutcome failed(QString error)
{
    LoadOutcome outcome = with_status(LoadStatus::Failed);
    outcome.error = std::move(error);
    return outcome;
}

// A value with line breaks (possible only from a hand-edited file) is written
// as indented continuation lines, so that it reads back as one value.
QString written_value(const QString& value)
{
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

// The bytes of the file, or an empty array with the reason in `error` when a
// value cannot be stored faithfully.
QByteArray encode_settings(const AppOptions& options, const QString& text, QString& error)
{
    auto boolean = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("font_family"), options.current_font_family},
        {QStringLiteral("font_size"), QString::number(options.current_font_size)},
        {QStringLiteral("digit_color"), options.digit_color},
        {QStringLiteral("operator_color"), options.operator_color},
        {QStringLiteral("result_color"), options.result_color},
        {QStringLiteral("use_thousands_separator"), boolean(options.use_thousands_separator)},
        {QStringLiteral("restrict_input"), boolean(options.restrict_input)},
        {QStringLiteral("topmost"), boolean(options.topmost)},
        {QStringLiteral("decimal_places"), QString::number(options.decimal_places)},
        {QStringLiteral("round_mode"), options.round_mode},
        {QStringLiteral("auto_copy_result"), boolean(options.auto_copy_result)},
    };

    QStringView kept = text;
    while (kept.endsWith(u'\n'))
        kept.chop(1);
    if (!kept.isEmpty()) {
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QByteArray bytes = utf8.encode(kept);
        if (utf8.hasError()) {
            error = QStringLiteral("the text holds a broken character (an unpaired surrogate) that UTF-8 cannot store");
            return {};
        }
        entries.append({QStringLiteral("last_content"), QString::fromLatin1(bytes.toBase64())});
    }

    const QString eol = line_end();
    QString content = u'[' + SECTION + u']' + eol;
    for (const auto& [key, value] : std::as_const(entries))
        content += key + QStringLiteral(" = ") + written_value(value) + eol;
    content += eol;

    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(content);
    if (!encoder.hasError())
        return bytes;
    // Name the value at fault; on UTF-8 systems only an unpaired surrogate
    // gets here, elsewhere any character outside the code page.
    QString culprit = QStringLiteral("a value");
    for (const auto& [key, value] : std::as_const(entries)) {
        QStringEncoder probe(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray encoded = probe.encode(value);
        if (probe.hasError()) {
            culprit = QStringLiteral("the value of %1").arg(key);
            break;
        }
    }
    error = QStringLiteral("%1 holds characters that the system encoding (%2) cannot represent")
                .arg(culprit, system_encoding_name());
    return {};
}

}  // namespace

LoadOutcome read_settings_file(const QString& path, AppOptions& options)
{
    const QFileInfo info(path);
    if (!info.exists())
        return with_status(LoadStatus::NoFile);
    // A folder, a pipe or a device is as good as a file that cannot be opened;
    // reading a pipe could also block the start-up for ever.
    if (!info.isFile())
        return with_status(LoadStatus::NoSettings);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return with_status(LoadStatus::NoSettings);
    if (file.size() > MAX_FILE_SIZE)
        return failed(QStringLiteral("the file is larger than %1 MB").arg(MAX_FILE_SIZE / (1024 * 1024)));
    // Read by its size: QIODevice::read(n) allocates all n bytes up front.
    const QByteArray bytes = file.read(file.size());
    if (file.error() != QFileDevice::NoError)
        return with_status(LoadStatus::NoSettings);

    QString error;
    const std::optional<QString> text = decode_file(bytes, error);
    if (!text)
        return failed(error);
    ParsedFile parsed;
    if (auto fault = parse_ini(*text, parsed))
        return failed(*fault);
    if (!parsed.has_settings)
        return with_status(LoadStatus::NoSettings);

    const SettingsSection section(parsed.settings);
    if (auto fault = read_options(section, options))
        return failed(*fault);

    LoadOutcome outcome = with_status(LoadStatus::Loaded);
    const QString encoded = section.text(QStringLiteral("last_content"), QString());
    if (!encoded.isEmpty()) {
        // Content that does not decode is dropped without a word: the options
        // are still good.
        if (const std::optional<QByteArray> bytes_of_text = decode_base64(encoded)) {
            if (std::optional<QString> restored = decode_utf8(*bytes_of_text))
                outcome.last_content = std::move(*restored);
        }
    }
    return outcome;
}

QByteArray settings_file_bytes(const AppOptions& options, const QString& text)
{
    QString error;
    return encode_settings(options, text, error);
}

std::optional<QString> write_settings_file(const QString& path, const AppOptions& options, const QString& text)
{
    QString error;
    const QByteArray bytes = encode_settings(options, text, error);
    if (bytes.isEmpty())
        return error;
    return write_file_atomically(path, bytes);
}

QString load_warning_title()
{
    return QStringLiteral("配置加载失败");
}

QString load_warning_text(const QString& error)
{
    return QStringLiteral("读取设置时出错，将使用默认值。") + u'\n' + QStringLiteral("错误：") + error;
}

QString save_error_title()
{
    return QStringLiteral("保存失败");
}

QString save_error_text(const QString& error)
{
    return QStringLiteral("无法保存设置：") + error;
}

}  // namespace quillix
