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

#include <iterator>
#include <limits>
#include <utility>
#include <variant>

namespace quillix {

namespace {

const QString SECTION = QStringLiteral("Settings");
const QString LAST_CONTENT = QStringLiteral("last_content");

// The file holds a dozen short lines and at most the text of the text area;
// anything larger is not a file this program wrote, and reading it whole would
// only cost memory.
constexpr qint64 MAX_FILE_SIZE = 64LL * 1024 * 1024;

// Taken as read, also when empty; neither colours nor modes are checked here.
struct TextOption {
    QString AppOptions::*member;
    QString fallback;
    // A legacy key whose value, when present and not empty, stands in for
    // `fallback`; it is read and never written.
    QString fallback_key;
};

// Decimal digits with an optional sign.
struct WholeNumberOption {
    int AppOptions::*member;
    int fallback;
};

// Read as the words of BOOLEAN_WORDS, written as "True" or "False".
struct SwitchOption {
    bool AppOptions::*member;
    bool fallback;
};

struct SettingKey {
    QString name;
    // The kind of value, the option it sets and the fallback for a missing key.
    std::variant<TextOption, WholeNumberOption, SwitchOption> option;
};

// The eleven option keys, in the order in which they are read and written.
static const SettingKey SETTING_KEYS[] = {
    {QStringLiteral("font_family"), TextOption{&AppOptions::current_font_family, QStringLiteral("Consolas"), {}}},
    {QStringLiteral("font_size"), WholeNumberOption{&AppOptions::current_font_size, 12}},
    // `text_color` is the older name of the digit colour.
    {QStringLiteral("digit_color"),
     TextOption{&AppOptions::digit_color, QStringLiteral("black"), QStringLiteral("text_color")}},
    {QStringLiteral("operator_color"), TextOption{&AppOptions::operator_color, QStringLiteral("red"), {}}},
    {QStringLiteral("result_color"), TextOption{&AppOptions::result_color, QStringLiteral("blue"), {}}},
    {QStringLiteral("use_thousands_separator"), SwitchOption{&AppOptions::use_thousands_separator, false}},
    {QStringLiteral("restrict_input"), SwitchOption{&AppOptions::restrict_input, false}},
    {QStringLiteral("topmost"), SwitchOption{&AppOptions::topmost, false}},
    {QStringLiteral("decimal_places"), WholeNumberOption{&AppOptions::decimal_places, -1}},
    {QStringLiteral("round_mode"), TextOption{&AppOptions::round_mode, QStringLiteral("round"), {}}},
    {QStringLiteral("auto_copy_result"), SwitchOption{&AppOptions::auto_copy_result, true}},
};

struct BooleanWord {
    const char* word;
    bool value;
};

static const BooleanWord BOOLEAN_WORDS[] = {
    {"1", true},  {"yes", true}, {"true", true},   {"on", true},
    {"0", false}, {"no", false}, {"false", false}, {"off", false},
};

using SectionValues = QHash<QString, QString>;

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

std::optional<QString> value_of(const SectionValues& values, const QString& key)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return std::nullopt;
    return *it;
}

// Each reader sets its option from the key's value, or from the fallback when
// the key is missing, or gives the description of the fault.
std::optional<QString> read_option(const QString& key, const TextOption& option, const SectionValues& values,
                                   AppOptions& options)
{
    QString fallback = option.fallback;
    if (!option.fallback_key.isEmpty()) {
        const QString legacy = values.value(option.fallback_key);
        if (!legacy.isEmpty())
            fallback = legacy;
    }
    options.*option.member = value_of(values, key).value_or(fallback);
    return std::nullopt;
}

std::optional<QString> read_option(const QString& key, const WholeNumberOption& option, const SectionValues& values,
                                   AppOptions& options)
{
    const std::optional<QString> raw = value_of(values, key);
    if (!raw) {
        options.*option.member = option.fallback;
        return std::nullopt;
    }
    const std::optional<int> number = to_whole_number(*raw);
    if (!number)
        return QStringLiteral("%1: %2 is not a whole number").arg(key, quoted_for_fault(*raw));
    options.*option.member = *number;
    return std::nullopt;
}

std::optional<QString> read_option(const QString& key, const SwitchOption& option, const SectionValues& values,
                                   AppOptions& options)
{
    const std::optional<QString> raw = value_of(values, key);
    if (!raw) {
        options.*option.member = option.fallback;
        return std::nullopt;
    }
    const std::optional<bool> flag = to_boolean(*raw);
    if (!flag)
        return QStringLiteral("%1: %2 is not a boolean (1, yes, true, on / 0, no, false, off)")
            .arg(key, quoted_for_fault(*raw));
    options.*option.member = *flag;
    return std::nullopt;
}

QString written_form(const TextOption& option, const AppOptions& options)
{
    return options.*option.member;
}

QString written_form(const WholeNumberOption& option, const AppOptions& options)
{
    return QString::number(options.*option.member);
}

QString written_form(const SwitchOption& option, const AppOptions& options)
{
    return options.*option.member ? QStringLiteral("True") : QStringLiteral("False");
}

// Reads the keys in their fixed order, each option set as soon as its key is
// read; stops at the first value that does not convert.
std::optional<QString> read_options(const SectionValues& values, AppOptions& options)
{
    for (const SettingKey& key : SETTING_KEYS) {
        auto read = [&](const auto& option) { return read_option(key.name, option, values, options); };
        if (auto fault = std::visit(read, key.option))
            return fault;
    }
    return std::nullopt;
}

// Content that does not decode is dropped without a word: the options are
// still good.
QString restored_text(const QString& encoded)
{
    if (encoded.isEmpty())
        return {};
    const std::optional<QByteArray> utf8 = decode_base64(encoded);
    if (!utf8)
        return {};
    return decode_utf8(*utf8).value_or(QString());
}

std::optional<QString> encode_settings(const AppOptions& options, const QString& text, QByteArray& bytes)
{
    QList<IniEntry> entries;
    entries.reserve(qsizetype(std::size(SETTING_KEYS)) + 1);
    for (const SettingKey& key : SETTING_KEYS) {
        auto form = [&options](const auto& option) { return written_form(option, options); };
        entries.append({key.name, std::visit(form, key.option)});
    }

    QStringView kept = text;
    while (kept.endsWith(u'\n'))
        kept.chop(1);
    QByteArray text_base64;
    if (!kept.isEmpty()) {
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QByteArray text_bytes = utf8.encode(kept);
        if (utf8.hasError())
            return QStringLiteral("the text holds a broken character (an unpaired surrogate) that UTF-8 cannot store");
        text_base64 = text_bytes.toBase64();
    }
    if (auto fault = write_ini(SECTION, entries, bytes))
        return fault;
    if (!text_base64.isEmpty())
        append_ascii_entry(bytes, LAST_CONTENT, text_base64);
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

}  // namespace

LoadOutcome parse_settings(const QByteArray& bytes, AppOptions& options)
{
    IniSection section;
    if (auto fault = parse_ini(bytes, SECTION, section))
        return failed(*fault);
    if (!section.found)
        return with_status(LoadStatus::NoSettings);
    if (auto fault = read_options(section.values, options))
        return failed(*fault);
    LoadOutcome outcome = with_status(LoadStatus::Loaded);
    outcome.last_content = restored_text(section.values.value(LAST_CONTENT));
    return outcome;
}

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
    return parse_settings(bytes, options);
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
