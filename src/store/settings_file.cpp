#include "store/settings_file.h"

#include "platform/home_folder.h"
#include "store/atomic_file.h"
#include "store/base64_text.h"
#include "store/ini_text.h"
#include "store/stored_file.h"

#include <QDir>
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

const QString FILE_NAME = QStringLiteral("calculator_settings.ini");
const QString SECTION = QStringLiteral("Settings");
const QString LAST_CONTENT = QStringLiteral("last_content");
// When the text was saved, so that the newer of this file's text and the
// recovery file's wins at the next start. Older versions ignore the key.
const QString TEXT_SAVED_AT = QStringLiteral("text_saved_at");

// Faults described in full in the warning box; the rest are counted, so a
// damaged file of megabytes cannot flood it.
constexpr int MAX_DESCRIBED_FAULTS = 1;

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

// The option keys, in the order in which they are read and written. The last
// three came later; older versions ignore them, as they do any unknown key.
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
    {QStringLiteral("show_totals"), SwitchOption{&AppOptions::show_totals, true}},
    {QStringLiteral("copy_without_separators"), SwitchOption{&AppOptions::copy_without_separators, false}},
    {QStringLiteral("recalculate_results"), SwitchOption{&AppOptions::recalculate_results, false}},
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
        return QStringLiteral("%1：%2 不是整数").arg(key, quoted_for_fault(*raw));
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
        return QStringLiteral("%1：%2 不是开关值（1、yes、true、on / 0、no、false、off）").arg(key, quoted_for_fault(*raw));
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

// Reads the keys in their fixed order. An option whose key is flawed or whose
// value does not convert keeps its value and adds its fault; the others are
// read all the same.
void read_options(const IniSection& section, AppOptions& options, QStringList& faults)
{
    for (const SettingKey& key : SETTING_KEYS) {
        if (section.flawed_keys.contains(key.name))
            continue;  // its fault is the parser's
        auto read = [&](const auto& option) { return read_option(key.name, option, section.values, options); };
        if (auto fault = std::visit(read, key.option))
            faults.append(*fault);
    }
}

// The first fault, and how many more there were.
QString describe_faults(const QStringList& faults)
{
    QString description = faults.mid(0, MAX_DESCRIBED_FAULTS).join(QStringLiteral("；"));
    if (faults.size() > MAX_DESCRIBED_FAULTS)
        description += QStringLiteral("（另有 %1 处错误）").arg(faults.size() - MAX_DESCRIBED_FAULTS);
    return description;
}

std::optional<QString> encode_settings(const AppOptions& options, const QString& text, const QDateTime& saved_at,
                                       QByteArray& bytes)
{
    QList<IniEntry> entries;
    entries.reserve(qsizetype(std::size(SETTING_KEYS)) + 1);
    for (const SettingKey& key : SETTING_KEYS) {
        auto form = [&options](const auto& option) { return written_form(option, options); };
        entries.append({key.name, std::visit(form, key.option)});
    }
    if (saved_at.isValid())
        entries.append({TEXT_SAVED_AT, saved_at.toUTC().toString(Qt::ISODateWithMs)});

    QStringView kept = text;
    while (kept.endsWith(u'\n'))
        kept.chop(1);
    QByteArray text_base64;
    if (!kept.isEmpty()) {
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QByteArray text_bytes = utf8.encode(kept);
        if (utf8.hasError())
            return QStringLiteral("内容中有 UTF-8 无法保存的残缺字符（不成对的代理项）");
        text_base64 = text_bytes.toBase64();
    }
    if (auto fault = oversized_file_fault(qint64(text_base64.size())))
        return fault;
    if (auto fault = write_ini(SECTION, entries, bytes))
        return fault;
    if (!text_base64.isEmpty())
        append_ascii_entry(bytes, LAST_CONTENT, text_base64);
    return oversized_file_fault(bytes.size());
}

}  // namespace

LoadOutcome parse_settings(const QByteArray& bytes, AppOptions& options)
{
    IniSection section;
    parse_ini(bytes, SECTION, section);
    QStringList faults = section.faults;
    LoadOutcome outcome;
    if (section.found) {
        read_options(section, options, faults);
        const auto text = section.values.constFind(LAST_CONTENT);
        if (section.flawed_keys.contains(LAST_CONTENT)) {
            outcome.text_unreadable = true;
        } else if (text != section.values.constEnd() && !text->isEmpty()) {
            const std::optional<QString> decoded = decode_stored_text(*text);
            outcome.last_content = decoded.value_or(QString());
            if (!decoded) {
                outcome.text_unreadable = true;
                faults.append(QStringLiteral("%1 不是以 base64 编码的 UTF-8 文本").arg(LAST_CONTENT));
            }
        }
        const auto saved = section.values.constFind(TEXT_SAVED_AT);
        if (saved != section.values.constEnd() && !section.flawed_keys.contains(TEXT_SAVED_AT)) {
            const QDateTime at = QDateTime::fromString(*saved, Qt::ISODateWithMs);
            if (at.isValid())
                outcome.text_saved_at = at;
            else
                faults.append(
                    QStringLiteral("%1：%2 不是日期和时间").arg(TEXT_SAVED_AT, quoted_for_fault(*saved)));
        }
    }
    outcome.status = !faults.isEmpty() ? LoadStatus::Flawed
        : section.found                ? LoadStatus::Loaded
                                       : LoadStatus::NoSettings;
    outcome.error = describe_faults(faults);
    return outcome;
}

LoadOutcome read_settings_file(const QString& path, AppOptions& options)
{
    const StoredFile file = read_stored_file(path);
    LoadOutcome outcome;
    switch (file.status) {
    case StoredFileStatus::Missing:
        outcome.status = LoadStatus::NoFile;
        return outcome;
    case StoredFileStatus::NotAFile:
    case StoredFileStatus::Unreadable:
        // A folder, a pipe or a device is as good as a file that cannot be
        // opened: nothing to read and nothing to say.
        outcome.status = LoadStatus::NoSettings;
        return outcome;
    case StoredFileStatus::TooLarge:
        outcome.status = LoadStatus::Flawed;
        outcome.error = QStringLiteral("文件大于 %1 MB").arg(MAX_STORED_FILE_BYTES / (1024 * 1024));
        outcome.text_unreadable = true;
        return outcome;
    case StoredFileStatus::Read:
        break;
    }
    return parse_settings(file.bytes, options);
}

QByteArray settings_file_bytes(const AppOptions& options, const QString& text, const QDateTime& saved_at)
{
    QByteArray bytes;
    if (encode_settings(options, text, saved_at, bytes))
        return {};
    return bytes;
}

std::optional<QString> write_settings_file(const QString& path, const AppOptions& options, const QString& text,
                                           const QDateTime& saved_at)
{
    QByteArray bytes;
    if (auto fault = encode_settings(options, text, saved_at, bytes))
        return fault;
    return write_file_atomically(path, bytes);
}

QString settings_file_path()
{
    return QDir(home_folder()).filePath(FILE_NAME);
}

QString load_warning_title()
{
    return QStringLiteral("配置加载失败");
}

QString load_warning_text(const QString& error)
{
    return QStringLiteral("读取设置时出错，将使用默认值。") + u'\n' + QStringLiteral("错误：") + error;
}

std::optional<QString> load_warning(const QString& path, const LoadOutcome& outcome)
{
    if (outcome.status != LoadStatus::Flawed)
        return std::nullopt;
    QString warning = load_warning_text(outcome.error);
    if (outcome.text_unreadable) {
        const std::optional<SetAsideCopy> copy = set_aside(path, SetAside::Copy);
        if (copy && copy->earlier)
            return std::nullopt;
        warning += u'\n' + (copy ? text_set_aside_text(copy->path) : text_not_set_aside_text());
    }
    return warning;
}

QString text_set_aside_text(const QString& copy)
{
    return QStringLiteral("上次的内容无法读取，原文件已另存为：") + u'\n' + copy;
}

QString text_not_set_aside_text()
{
    return QStringLiteral("上次的内容无法读取，也无法另存原文件；请先备份它，再关闭本窗口。");
}

QString recovery_notice_title()
{
    return QStringLiteral("内容保护");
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
