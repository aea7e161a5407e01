#include "app/settings_file.h"

#include "app/atomic_file.h"
#include "app/base64_text.h"
#include "app/ini_text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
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

struct BooleanWord {
    const char* word;
    bool value;
};

static const BooleanWord BOOLEAN_WORDS[] = {
    {"1", true},   {"yes", true}, {"true", true},   {"on", true},
    {"0", false},  {"no", false}, {"false", false}, {"off", false},
};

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
            return QStringLiteral("%1: %2 is not a whole number").arg(key, quoted_for_fault(*raw));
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
                .arg(key, quoted_for_fault(*raw));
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

std::optional<QString> encode_settings(const AppOptions& options, const QString& text, QByteArray& bytes)
{
    auto boolean = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    QList<IniEntry> entries = {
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
        const QByteArray text_bytes = utf8.encode(kept);
        if (utf8.hasError())
            return QStringLiteral("the text holds a broken character (an unpaired surrogate) that UTF-8 cannot store");
        entries.append({QStringLiteral("last_content"), QString::fromLatin1(text_bytes.toBase64())});
    }
    return write_ini(SECTION, entries, bytes);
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

    IniSection parsed;
    if (auto fault = parse_ini(bytes, SECTION, parsed))
        return failed(*fault);
    if (!parsed.found)
        return with_status(LoadStatus::NoSettings);

    const SettingsSection section(parsed.values);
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
    QByteArray bytes;
    if (encode_settings(options, text, bytes))
        return {};
    return bytes;
}

std::optional<QString> write_settings_file(const QString& path, const AppOptions& options, const QString& text)
{
    QByteArray bytes;
    if (auto fault = encode_settings(options, text, bytes))
        return fault;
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
