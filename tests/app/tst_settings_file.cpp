/*
 * Tests the settings file's reader and writer. parse_settings reads bytes in memory,
 * read_settings_file reads a file on disk, settings_file_bytes builds the bytes a save writes, and
 * write_settings_file must either replace the file whole or leave it as it was. Options are
 * compared through describe, which flattens an AppOptions into one pipe-joined string, so each
 * data row states a whole option set in one column. Loads are checked on their LoadStatus, the
 * restored last_content, the text_unreadable flag and the error string; two data-driven tests fix
 * the Chinese wording exactly. Fault tests change folder rights or the process's file-size limit
 * and put them back through Undo before any check runs.
 */
#include "file_bytes.h"
#include "store/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using quillix::AppOptions;
using quillix::LoadOutcome;
using quillix::LoadStatus;

// Lets QTest data columns hold whole option sets, as save_gives_exact_bytes_data does.
Q_DECLARE_METATYPE(AppOptions)

namespace {

using quillix::testing::read_bytes;
using quillix::testing::write_bytes;

// All the options in the file's key order, booleans as 1/0. Spelled out
// member by member rather than taken from the library's key table, so that a
// key bound to the wrong option shows here instead of being read back alike.
QString describe(const AppOptions& o)
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // Thirteen fields joined by '|'. recalculate_results is not among them, so
    // save_then_load_round_trips compares it on its own.
    return QStringList{o.current_font_family,
                       QString::number(o.current_font_size),
                       o.digit_color,
                       o.operator_color,
                       o.result_color,
                       flag(o.use_thousands_separator),
                       flag(o.restrict_input),
                       flag(o.topmost),
                       QString::number(o.decimal_places),
                       o.round_mode,
                       flag(o.auto_copy_result),
                       flag(o.show_totals),
                       flag(o.copy_without_separators)}
        .join(u'|');
}

// Turns a status into the name the data rows carry, so a mismatch prints readably instead of as a
// number.
QString status_name(LoadStatus status)
{
    switch (status) {
    case LoadStatus::NoFile:
        return QStringLiteral("NoFile");
    case LoadStatus::NoSettings:
        return QStringLiteral("NoSettings");
    case LoadStatus::Loaded:
        return QStringLiteral("Loaded");
    case LoadStatus::Flawed:
        return QStringLiteral("Flawed");
    }
    // Reached only by a value outside the four cases. No row expects "?", so such a value fails
    // its row visibly.
    return QStringLiteral("?");
}

// How a default-constructed AppOptions describes. Rows whose file never reaches a [Settings]
// header leave the options exactly like this.
const QString DEFAULTS = QStringLiteral("Arial|20|blue|red|green|1|1|1|-1|round|1|1|0");
// What a [Settings] header with no keys gives (see "header without keys gives every fallback"). It
// differs from DEFAULTS in most fields, for example a font size of 12 instead of 20.
const QString FALLBACKS = QStringLiteral("Consolas|12|black|red|blue|0|0|0|-1|round|1|1|0");

// Expected bytes are written with '\n' only; on Windows the writer's lines are compared as ending
// in "\r\n".
QByteArray with_platform_line_ends(QByteArray bytes)
{
#ifdef Q_OS_WIN
    bytes.replace("\n", "\r\n");
#endif
    return bytes;
}

// Options that differ from both the constructor defaults and the fallbacks.
AppOptions changed_options()
{
    // Every field in describe differs from both DEFAULTS and FALLBACKS, so an option the writer
    // drops or the reader misses shows up as a different string. result_color is empty, which
    // checks that an empty value is written as "result_color = " and read back empty.
    AppOptions o;
    o.current_font_family = QStringLiteral("Noto Sans");
    o.current_font_size = 14;
    o.use_thousands_separator = false;
    o.restrict_input = true;
    o.topmost = false;
    o.decimal_places = 2;
    o.round_mode = QStringLiteral("floor");
    o.auto_copy_result = false;
    o.show_totals = false;
    o.copy_without_separators = true;
    // Outside describe; save_gives_exact_bytes and save_then_load_round_trips check it as "True"
    // and by direct comparison.
    o.recalculate_results = true;
    o.digit_color = QStringLiteral("#112233");
    o.operator_color = QStringLiteral("#445566");
    o.result_color = QString();
    return o;
}

// Restores what a test changed in the process or the file system, also when
// a failed comparison leaves the test early.
class Undo {
public:
    // Runs its action when destroyed, so the restore also happens when a failed QVERIFY or a QSKIP
    // returns from the test early.
    explicit Undo(std::function<void()> action) : action_(std::move(action)) { }
    ~Undo() { action_(); }
    // Not copyable, so the action runs exactly once.
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

private:
    std::function<void()> action_;
};

// The ways failed_save_keeps_old_file makes a save fail. Only UnencodableFontFamily fails while
// the bytes are built; there settings_file_bytes gives an empty array, as checked before the file
// is inspected.
enum class SaveFault { ReadOnlyFolder, PathIsFolder, FileSizeLimit, UnencodableFontFamily };

}  // namespace

// Registered so that QFETCH can take the fault from a data row.
Q_DECLARE_METATYPE(SaveFault)

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    // Each slot ending in _data fills rows for the slot of the same name that follows it, and
    // QTest runs that slot once per row.
    void load_data();
    void load();
    void missing_or_unopenable_file_is_silent();
    void huge_or_random_file_fails_without_crash_data();
    void huge_or_random_file_fails_without_crash();
    void save_gives_exact_bytes_data();
    void save_gives_exact_bytes();
    void save_then_load_round_trips_data();
    void save_then_load_round_trips();
    void text_at_the_size_limit_reads_back_and_beyond_it_is_refused();
    void failed_save_keeps_old_file_data();
    void failed_save_keeps_old_file();
    void faults_are_told_in_chinese_data();
    void faults_are_told_in_chinese();
    void refused_saves_are_told_in_chinese_data();
    void refused_saves_are_told_in_chinese();
};

void TestSettingsFile::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    // A part of the fault's description: the line or the key at fault.
    QTest::addColumn<QString>("error_part");
    // The file holds a text that cannot be read back.
    QTest::addColumn<bool>("text_unreadable");

    // Spelled as status_name spells them, because rows compare names, not enum values.
    const QString flawed = QStringLiteral("Flawed");
    const QString loaded = QStringLiteral("Loaded");
    const QString no_settings = QStringLiteral("NoSettings");

    // No bytes at all: NoSettings, and the options keep the constructor values.
    QTest::newRow("empty file keeps the constructor defaults")
        << QByteArray() << DEFAULTS << no_settings << QString() << QString() << false;
    // The header is matched with its case, unlike key names (see the "any key case" row), so
    // "[settings]" counts as no section at all.
    QTest::newRow("section name is compared with its case")
        << QByteArray("[settings]\nfont_size = 14\n") << DEFAULTS << no_settings << QString() << QString() << false;
    QTest::newRow("only other sections") << QByteArray("[Other]\nfont_size = 14\n") << DEFAULTS << no_settings
                                         << QString() << QString() << false;
    // A header alone is enough for Loaded, and every option takes its fallback.
    QTest::newRow("header without keys gives every fallback")
        << QByteArray("[Settings]\n") << FALLBACKS << loaded << QString() << QString() << false;
    // A key whose value fails keeps the constructor value (size 20, not the fallback 12). The
    // other keys and the text still load, and the status is Flawed.
    QTest::newRow("font_size abc costs font_size only")
        << QByteArray("[Settings]\nfont_size = abc\nround_mode = floor\nlast_content = MSsyPTM=\n")
        << QStringLiteral("Consolas|20|black|red|blue|0|0|0|-1|floor|1|1|0") << flawed << QStringLiteral("1+2=3")
        << QStringLiteral("font_size") << false;
    // text_color is taken for digit_color only while digit_color is absent. The next rows show
    // that an empty text_color gives the fallback black and that an empty digit_color, once
    // present, wins.
    QTest::newRow("text_color stands in for a missing digit_color")
        << QByteArray("[Settings]\ntext_color = purple\n")
        << QStringLiteral("Consolas|12|purple|red|blue|0|0|0|-1|round|1|1|0") << loaded << QString() << QString() << false;
    QTest::newRow("empty text_color gives black")
        << QByteArray("[Settings]\ntext_color =\n") << FALLBACKS << loaded << QString() << QString() << false;
    QTest::newRow("empty digit_color wins over text_color")
        << QByteArray("[Settings]\ndigit_color =\ntext_color = purple\n")
        << QStringLiteral("Consolas|12||red|blue|0|0|0|-1|round|1|1|0") << loaded << QString() << QString() << false;
    // Key names match in any case, ':' separates like '=', and lines starting with '#' or ';' are
    // comments even when indented. A ';' after a value stays part of it ("floor ; not a comment"),
    // and only the first separator splits, so "a=b:c" is the value.
    QTest::newRow("any key case, colon, comments, inline # and ; kept")
        << QByteArray("# written by hand\n"
                      "; second comment\n"
                      "\n"
                      "[Settings]\n"
                      "Font_Size : 14\n"
                      "FONT_FAMILY=Noto Sans\n"
                      "   # an indented comment is no continuation\n"
                      "round_mode = floor ; not a comment\n"
                      "digit_color = #112233\n"
                      "operator_color = a=b:c\n")
        << QStringLiteral("Noto Sans|14|#112233|a=b:c|blue|0|0|0|-1|floor ; not a comment|1|1|0") << loaded << QString()
        << QString() << false;
    // Keys under another section never apply, even when they come before [Settings].
    QTest::newRow("other sections are ignored")
        << QByteArray("[Other]\nfont_size = 99\n[Settings]\nfont_size = 14\n")
        << QStringLiteral("Consolas|14|black|red|blue|0|0|0|-1|round|1|1|0") << loaded << QString() << QString() << false;
    QTest::newRow("same key twice in any case costs that option only")
        << QByteArray("[Settings]\nfont_size = 14\nFONT_SIZE = 15\ntopmost = on\nlast_content = MSsyPTM=\n")
        << QStringLiteral("Consolas|20|black|red|blue|0|0|1|-1|round|1|1|0") << flawed << QStringLiteral("1+2=3")
        << QStringLiteral("第 3 行") << false;
    // Duplicates outside [Settings] are no fault.
    QTest::newRow("same key twice in another section costs nothing")
        << QByteArray("[Other]\na = 1\nA: 2\n[Settings]\nfont_size = 14\n")
        << QStringLiteral("Consolas|14|black|red|blue|0|0|0|-1|round|1|1|0") << loaded << QString() << QString() << false;
    QTest::newRow("same section twice reads on and says so")
        << QByteArray("[Settings]\nfont_size = 14\n[Other]\n[Settings]\ntopmost = 1\n")
        << QStringLiteral("Consolas|14|black|red|blue|0|0|1|-1|round|1|1|0") << flawed << QString()
        << QStringLiteral("第 4 行") << false;
    // Switch words are matched without case.
    QTest::newRow("yes, ON, 0 and False are booleans")
        << QByteArray("[Settings]\nuse_thousands_separator = yes\nrestrict_input = ON\ntopmost = 0\n"
                      "auto_copy_result = False\n")
        << QStringLiteral("Consolas|12|black|red|blue|1|1|0|-1|round|0|1|0") << loaded << QString() << QString() << false;
    // Unknown keys such as zoom are skipped without a fault.
    QTest::newRow("totals keys read; keys of other versions ignored")
        << QByteArray("[Settings]\nshow_totals = off\ncopy_without_separators = yes\nzoom = 3\nfont_size = 14\n")
        << QStringLiteral("Consolas|14|black|red|blue|0|0|0|-1|round|1|0|1") << loaded << QString() << QString()
        << false;
    // A value that is no switch leaves topmost at the constructor's true (1) rather than the
    // fallback 0, and it is named in the error.
    QTest::newRow("enabled is no boolean; the other keys are read")
        << QByteArray("[Settings]\nuse_thousands_separator = on\ntopmost = enabled\ndecimal_places = 2\n")
        << QStringLiteral("Consolas|12|black|red|blue|1|0|1|2|round|1|1|0") << flawed << QString()
        << QStringLiteral("topmost") << false;
    QTest::newRow("empty boolean is a fault") << QByteArray("[Settings]\nauto_copy_result =\n") << FALLBACKS << flawed
                                              << QString() << QStringLiteral("auto_copy_result") << false;
    // "+16" and "03" are accepted whole numbers.
    QTest::newRow("whole numbers take a sign and leading zeros")
        << QByteArray("[Settings]\nfont_size = +16\ndecimal_places = 03\n")
        << QStringLiteral("Consolas|16|black|red|blue|0|0|0|3|round|1|1|0") << loaded << QString() << QString() << false;
    QTest::newRow("whole numbers reach the int limits")
        << QByteArray("[Settings]\nfont_size = 2147483647\ndecimal_places = -2147483648\n")
        << QStringLiteral("Consolas|2147483647|black|red|blue|0|0|0|-2147483648|round|1|1|0") << loaded << QString()
        << QString() << false;
    // One past INT_MAX fails, so font_size keeps 20 and the error names the key.
    QTest::newRow("whole number beyond int is a fault")
        << QByteArray("[Settings]\nfont_size = 2147483648\n")
        << QStringLiteral("Consolas|20|black|red|blue|0|0|0|-1|round|1|1|0") << flawed << QString()
        << QStringLiteral("font_size") << false;
    QTest::newRow("decimal point in a whole number is a fault")
        << QByteArray("[Settings]\ndecimal_places = 2.0\n") << FALLBACKS << flawed << QString()
        << QStringLiteral("decimal_places") << false;
    // A line indented deeper than its key continues the value and is joined with '\n'. The blank
    // line between is dropped and does not end the value.
    QTest::newRow("deeper indented line continues the value")
        << QByteArray("[Settings]\nfont_family = Noto\n    Sans\n\n\tCJK\nfont_size = 14\n")
        << QStringLiteral("Noto\nSans\nCJK|14|black|red|blue|0|0|0|-1|round|1|1|0") << loaded << QString() << QString()
        << false;
    QTest::newRow("line at the key's indent is no continuation")
        << QByteArray("[Settings]\n  font_family = Noto\n  Sans\n")
        << QStringLiteral("Noto|12|black|red|blue|0|0|0|-1|round|1|1|0") << flawed << QString() << QStringLiteral("第 3 行")
        << false;
    QTest::newRow("stray line in a section costs that line")
        << QByteArray("[Settings]\nfont_size = 14\njunk\n") << QStringLiteral("Consolas|14|black|red|blue|0|0|0|-1|round|1|1|0")
        << flawed << QString() << QStringLiteral("第 3 行") << false;
    QTest::newRow("key without a name costs that line")
        << QByteArray("[Settings]\n= 14\n") << FALLBACKS << flawed << QString() << QStringLiteral("第 2 行") << false;
    QTest::newRow("line before the first header costs that line")
        << QByteArray("font_size = 14\n[Settings]\n") << FALLBACKS << flawed << QString() << QStringLiteral("第 1 行")
        << false;
    // A byte that is not valid in the system encoding costs the key on its line. font_family keeps
    // the constructor's Arial, not the fallback Consolas, while font_size and the text load.
    QTest::newRow("bytes invalid in the system encoding cost their key")
        << QByteArray("[Settings]\nfont_size = 14\nfont_family = Caf\xe9\nlast_content = MSsyPTM=\n")
        << QStringLiteral("Arial|14|black|red|blue|0|0|0|-1|round|1|1|0") << flawed << QStringLiteral("1+2=3")
        << QStringLiteral("第 3 行") << false;
    // Invalid bytes on comment lines are never decoded, so they cost nothing.
    QTest::newRow("a Latin-1 byte in a comment costs nothing")
        << QByteArray("# caf\xe9\n[Settings]\nfont_size = 14\n; na\xefve\nlast_content = MSsyPTM=\n")
        << QStringLiteral("Consolas|14|black|red|blue|0|0|0|-1|round|1|1|0") << loaded << QStringLiteral("1+2=3")
        << QString() << false;
    QTest::newRow("CR LF line ends") << QByteArray("[Settings]\r\nfont_size = 14\r\n\r\n")
                                     << QStringLiteral("Consolas|14|black|red|blue|0|0|0|-1|round|1|1|0") << loaded
                                     << QString() << QString() << false;
    QTest::newRow("UTF-8 byte order mark is skipped")
        << QByteArray("\xef\xbb\xbf[Settings]\nfont_size = 14\n")
        << QStringLiteral("Consolas|14|black|red|blue|0|0|0|-1|round|1|1|0") << loaded << QString() << QString() << false;
    // No interpolation: '%' and "%(font_size)s" stand as they are written.
    QTest::newRow("percent signs are literal")
        << QByteArray("[Settings]\nfont_family = 100%% %(font_size)s %\nfont_size = 14\n")
        << QStringLiteral("100%% %(font_size)s %|14|black|red|blue|0|0|0|-1|round|1|1|0") << loaded << QString()
        << QString() << false;
    // last_content holds the text as base64 of its UTF-8 bytes; this row expects "1+2=3".
    QTest::newRow("last_content restores its text") << QByteArray("[Settings]\nlast_content = MSsyPTM=\n") << FALLBACKS
                                                    << loaded << QStringLiteral("1+2=3") << QString() << false;
    // Spaces and the break of a continuation line are skipped inside the base64.
    QTest::newRow("base64 skips spaces and continuation breaks")
        << QByteArray("[Settings]\nlast_content = MSs yP\n  TM=\n") << FALLBACKS << loaded << QStringLiteral("1+2=3")
        << QString() << false;
    // Characters after the '=' padding are ignored, not decoded.
    QTest::newRow("base64 ends at its padding") << QByteArray("[Settings]\nlast_content = MSsyPTM=QUJD\n") << FALLBACKS
                                                << loaded << QStringLiteral("1+2=3") << QString() << false;
    // A byte order mark inside the decoded text is kept, unlike the one at the start of the file,
    // which is skipped.
    QTest::newRow("encoded byte order mark stays in the text")
        << QByteArray("[Settings]\nlast_content = 77u/YQ==\n") << FALLBACKS << loaded
        << (QChar(0xfeff) + QStringLiteral("a")) << QString() << false;
    QTest::newRow("empty last_content restores nothing")
        << QByteArray("[Settings]\nlast_content =\n") << FALLBACKS << loaded << QString() << QString() << false;
    // font_size is read as 14 in each of the next rows, showing that a text that cannot be read
    // costs no option.
    const QString read_options = QStringLiteral("Consolas|14|black|red|blue|0|0|0|-1|round|1|1|0");
    // In these rows text_unreadable is set and last_content stays empty; the status is Flawed
    // rather than a lost text passing unnoticed.
    QTest::newRow("missing padding: the text cannot be read")
        << QByteArray("[Settings]\nfont_size = 14\nlast_content = MSsyPTM\n") << read_options << flawed << QString()
        << QStringLiteral("last_content") << true;
    QTest::newRow("one character too many: the text cannot be read")
        << QByteArray("[Settings]\nfont_size = 14\nlast_content = MSsyP\n") << read_options << flawed << QString()
        << QStringLiteral("last_content") << true;
    QTest::newRow("non-ASCII in base64: the text cannot be read")
        << QByteArray("[Settings]\nfont_size = 14\nlast_content = MSsyPTM=\xc3\xa9\n") << read_options << flawed
        << QString() << QStringLiteral("last_content") << true;
    QTest::newRow("bytes that are not UTF-8: the text cannot be read")
        << QByteArray("[Settings]\nfont_size = 14\nlast_content = //4=\n") << read_options << flawed << QString()
        << QStringLiteral("last_content") << true;
    QTest::newRow("a text given twice cannot be read")
        << QByteArray("[Settings]\nfont_size = 14\nlast_content = MSsyPTM=\nlast_content = Mg==\n") << read_options
        << flawed << QString() << QStringLiteral("第 4 行") << true;
    // An invalid byte on the text's line is reported by line, yet the text still counts as
    // unreadable.
    QTest::newRow("a text on a line that is not valid text cannot be read")
        << QByteArray("[Settings]\nfont_size = 14\nlast_content = MSsy\xe9PTM=\n") << read_options << flawed
        << QString() << QStringLiteral("第 3 行") << true;
    // A fault after last_content does not cost the text. topmost keeps the constructor's true.
    QTest::newRow("a bad option after the text keeps the text")
        << QByteArray("[Settings]\nlast_content = MSsyPTM=\ntopmost = maybe\n")
        << QStringLiteral("Consolas|12|black|red|blue|0|0|1|-1|round|1|1|0") << flawed << QStringLiteral("1+2=3")
        << QStringLiteral("topmost") << false;
    // text_saved_at is outside describe; these rows check only that a valid time is accepted and
    // an invalid one is a fault naming the key.
    QTest::newRow("when the text was saved is read")
        << QByteArray("[Settings]\ntext_saved_at = 2026-12-17T11:22:33.456Z\n") << FALLBACKS << loaded << QString()
        << QString() << false;
    QTest::newRow("a time that is no time is a fault")
        << QByteArray("[Settings]\ntext_saved_at = yesterday\n") << FALLBACKS << flawed << QString()
        << QStringLiteral("text_saved_at") << false;
}

// Each row is checked twice: once on the bytes in memory and once through a file holding the same
// bytes.
void TestSettingsFile::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, options);
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(QString, error_part);
    QFETCH(bool, text_unreadable);

    AppOptions parsed;
    const LoadOutcome outcome = parse_settings(file, parsed);
    QCOMPARE(status_name(outcome.status), status);
    QCOMPARE(describe(parsed), options);
    QCOMPARE(outcome.last_content, text);
    QCOMPARE(outcome.text_unreadable, text_unreadable);
    // An empty error_part requires no error at all. Otherwise only a fragment is checked, since
    // the exact wording is pinned in faults_are_told_in_chinese.
    if (error_part.isEmpty())
        QCOMPARE(outcome.error, QString());
    else
        QVERIFY2(outcome.error.contains(error_part), qPrintable(outcome.error));

    // The same bytes in a file read alike.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    QVERIFY(write_bytes(path, file));
    AppOptions read;
    const LoadOutcome from_file = read_settings_file(path, read);
    QCOMPARE(status_name(from_file.status), status);
    QCOMPARE(describe(read), options);
    QCOMPARE(from_file.last_content, text);
    // The file's error must equal the in-memory one exactly, not just contain the fragment.
    QCOMPARE(from_file.error, outcome.error);
    QCOMPARE(from_file.text_unreadable, text_unreadable);
}

void TestSettingsFile::missing_or_unopenable_file_is_silent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Reused for all three reads, so each check also shows that no earlier read touched the
    // options.
    AppOptions options;

    const LoadOutcome missing = read_settings_file(dir.filePath(QStringLiteral("none.ini")), options);
    QCOMPARE(status_name(missing.status), QStringLiteral("NoFile"));
    QCOMPARE(describe(options), DEFAULTS);

    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    QVERIFY(QDir().mkdir(folder));
    // A folder at the path gives NoSettings and no error, unlike a missing path, which gives
    // NoFile.
    const LoadOutcome is_folder = read_settings_file(folder, options);
    QCOMPARE(status_name(is_folder.status), QStringLiteral("NoSettings"));
    QCOMPARE(is_folder.error, QString());
    QCOMPARE(describe(options), DEFAULTS);

    const QString locked = dir.filePath(QStringLiteral("locked.ini"));
    QVERIFY(write_bytes(locked, "[Settings]\nfont_size = 14\n"));
    // Leaves only the owner's write right, so the file cannot be opened for reading.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // A user such as root still opens it, and this check would then test nothing.
    if (QFile probe(locked); probe.open(QIODevice::ReadOnly))
        QSKIP("this user reads files without read permission");
    const LoadOutcome unreadable = read_settings_file(locked, options);
    QCOMPARE(status_name(unreadable.status), QStringLiteral("NoSettings"));
    QCOMPARE(unreadable.error, QString());
    QCOMPARE(describe(options), DEFAULTS);
}

void TestSettingsFile::huge_or_random_file_fails_without_crash_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("error_part");
    QTest::addColumn<bool>("text_unreadable");
    const QString flawed = QStringLiteral("Flawed");
    QTest::newRow("50 MB of random bytes") << QStringLiteral("random") << flawed << QStringLiteral("第 1 行") << false;
    QTest::newRow("50 MB of zero bytes on one line") << QStringLiteral("zeros") << flawed << QStringLiteral("第 1 行")
                                                      << false;
    // Only line ends: no header and no fault, so NoSettings.
    QTest::newRow("50 MB of line ends") << QStringLiteral("newlines") << QStringLiteral("NoSettings") << QString()
                                        << false;
    // 65 MB passes the size cap. The error says the file is too large, and the text counts as
    // unreadable.
    QTest::newRow("over the size cap") << QStringLiteral("oversized") << flawed << QStringLiteral("文件大于")
                                       << true;
}

void TestSettingsFile::huge_or_random_file_fails_without_crash()
{
    QFETCH(QString, kind);
    QFETCH(QString, status);
    QFETCH(QString, error_part);
    QFETCH(bool, text_unreadable);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 50 MB stays below the 64 MB that the "text too large" row names as the most a read takes
        // back.
        constexpr qint64 size = 50LL * 1024 * 1024;
        if (kind == QStringLiteral("random")) {
            QByteArray bytes(size, Qt::Uninitialized);
            // The fixed seed makes the bytes the same on every run. size / 4 words of 32 bits fill
            // the whole array.
            QRandomGenerator(20240611).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
            QCOMPARE(file.write(bytes), size);
        } else if (kind == QStringLiteral("newlines")) {
            QCOMPARE(file.write(QByteArray(size, '\n')), size);
        } else {
            // Sparse: the file reads as zero bytes without filling the disk.
            QVERIFY(file.resize(kind == QStringLiteral("zeros") ? size : 65LL * 1024 * 1024));
        }
    }

    AppOptions options;
    const LoadOutcome outcome = read_settings_file(path, options);
    QCOMPARE(status_name(outcome.status), status);
    QVERIFY2(outcome.error.contains(error_part), qPrintable(outcome.error));
    // The error is shown in a message box, so even 50 MB of junk must not be quoted whole.
    QVERIFY2(outcome.error.size() < 200, "the description must stay short enough for a message box");
    QCOMPARE(outcome.text_unreadable, text_unreadable);
    // No case applies a [Settings] header, so the options keep the constructor values.
    QCOMPARE(describe(options), DEFAULTS);
}

void TestSettingsFile::save_gives_exact_bytes_data()
{
    QTest::addColumn<AppOptions>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // Trailing newlines are dropped before encoding, so "1+2=3\n\n" is saved as "MSsyPTM=".
    // Switches are written as True/False, recalculate_results is written even though describe
    // leaves it out, and the file ends with a blank line.
    QTest::newRow("defaults; trailing newlines left out of last_content")
        << AppOptions() << QStringLiteral("1+2=3\n\n")
        << QByteArray("[Settings]\n"
                      "font_family = Arial\n"
                      "font_size = 20\n"
                      "digit_color = blue\n"
                      "operator_color = red\n"
                      "result_color = green\n"
                      "use_thousands_separator = True\n"
                      "restrict_input = True\n"
                      "topmost = True\n"
                      "decimal_places = -1\n"
                      "round_mode = round\n"
                      "auto_copy_result = True\n"
                      "show_totals = True\n"
                      "copy_without_separators = False\n"
                      "recalculate_results = False\n"
                      "last_content = MSsyPTM=\n"
                      "\n");
    // No last_content line at all when the text is empty or only newlines.
    const QByteArray changed = "[Settings]\n"
                               "font_family = Noto Sans\n"
                               "font_size = 14\n"
                               "digit_color = #112233\n"
                               "operator_color = #445566\n"
                               "result_color = \n"
                               "use_thousands_separator = False\n"
                               "restrict_input = True\n"
                               "topmost = False\n"
                               "decimal_places = 2\n"
                               "round_mode = floor\n"
                               "auto_copy_result = False\n"
                               "show_totals = False\n"
                               "copy_without_separators = True\n"
                               "recalculate_results = True\n"
                               "\n";
    QTest::newRow("empty text writes no last_content") << changed_options() << QString() << changed;
    QTest::newRow("text of newlines only writes no last_content")
        << changed_options() << QStringLiteral("\n\n\n") << changed;

    AppOptions chinese;
    chinese.current_font_family = QStringLiteral("微软雅黑");
    // The family is written as raw bytes in the system encoding, while the text is base64 of its
    // UTF-8.
    QTest::newRow("non-ASCII family in the system encoding, text as UTF-8 base64")
        << chinese << QStringLiteral("１÷２")
        << QByteArray("[Settings]\n"
                      "font_family = \xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91\n"
                      "font_size = 20\n"
                      "digit_color = blue\n"
                      "operator_color = red\n"
                      "result_color = green\n"
                      "use_thousands_separator = True\n"
                      "restrict_input = True\n"
                      "topmost = True\n"
                      "decimal_places = -1\n"
                      "round_mode = round\n"
                      "auto_copy_result = True\n"
                      "show_totals = True\n"
                      "copy_without_separators = False\n"
                      "recalculate_results = False\n"
                      "last_content = 77yRw7fvvJI=\n"
                      "\n");
}

void TestSettingsFile::save_gives_exact_bytes()
{
    QFETCH(AppOptions, options);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    // The built bytes and the bytes a real save leaves on disk must both match the row.
    QCOMPARE(settings_file_bytes(options, text), with_platform_line_ends(expected));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    const std::optional<QString> error = write_settings_file(path, options, text);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QCOMPARE(read_bytes(path), with_platform_line_ends(expected));
}

void TestSettingsFile::save_then_load_round_trips_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("restored");

    QTest::newRow("trailing spaces are kept")
        << QStringLiteral("Arial") << QStringLiteral("1+2=3   ") << QStringLiteral("1+2=3   ");
    // As in the exact-bytes rows, trailing newlines go while inner and leading ones stay.
    QTest::newRow("trailing newlines are dropped, inner ones kept")
        << QStringLiteral("Arial") << QStringLiteral("\n1+2=3\n\n4\n\n\n") << QStringLiteral("\n1+2=3\n\n4");
    QTest::newRow("non-ASCII and astral characters")
        << QStringLiteral("Arial") << QStringLiteral("１２３×4÷5=¥ 😀 ") << QStringLiteral("１２３×4÷5=¥ 😀 ");
    // Characters the reader treats specially elsewhere ('%', '=', ';', '#') must survive a round
    // trip inside a value.
    QTest::newRow("family with percent, equals and semicolon")
        << QStringLiteral("A%B=C;D #E %(font_size)s %") << QStringLiteral("x") << QStringLiteral("x");
    QTest::newRow("family with a colon and brackets") << QStringLiteral("[a]: b") << QString() << QString();
    // A family holding '\n', as a continuation line yields, must read back as the same two lines.
    QTest::newRow("multi-line family from a hand-edited file")
        << QStringLiteral("Noto\nSans") << QString() << QString();
}

void TestSettingsFile::save_then_load_round_trips()
{
    QFETCH(QString, family);
    QFETCH(QString, text);
    QFETCH(QString, restored);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    AppOptions written = changed_options();
    written.current_font_family = family;
    const std::optional<QString> error = write_settings_file(path, written, text);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));

    AppOptions read;
    const LoadOutcome outcome = read_settings_file(path, read);
    QCOMPARE(status_name(outcome.status), QStringLiteral("Loaded"));
    QCOMPARE(describe(read), describe(written));
    // Checked apart because describe leaves this option out.
    QCOMPARE(read.recalculate_results, written.recalculate_results);
    QCOMPARE(outcome.last_content, restored);
}

// One limit both ways: a file written at the limit is read back whole, and a
// text that would pass it is refused with its reason, the old file kept.
void TestSettingsFile::text_at_the_size_limit_reads_back_and_beyond_it_is_refused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    // base64 makes 4 characters of every 3 bytes: 50,329,600 bytes give 67,106,136 characters.
    // With the option lines, the file lands just under 64 MiB (67,108,864) and above the 64 MiB −
    // 4096 checked next.
    const QString fits(48 * 1024 * 1024 - 2048, u'7');
    const std::optional<QString> written = write_settings_file(path, AppOptions(), fits);
    QVERIFY2(!written, qPrintable(written.value_or(QString())));
    QVERIFY(QFileInfo(path).size() > 64LL * 1024 * 1024 - 4096);
    AppOptions read;
    const LoadOutcome outcome = read_settings_file(path, read);
    QCOMPARE(status_name(outcome.status), QStringLiteral("Loaded"));
    QCOMPARE(outcome.last_content.size(), fits.size());

    // A known old file is written first, so the refusal can be shown to keep it.
    QVERIFY(write_bytes(path, settings_file_bytes(AppOptions(), QStringLiteral("old text"))));
    // 48 MiB + 3 bytes encode to 67,108,868 base64 characters, already past 64 MiB before any
    // option line.
    const std::optional<QString> refused = write_settings_file(path, AppOptions(), QString(48 * 1024 * 1024 + 3, u'7'));
    QVERIFY(refused);
    QVERIFY2(refused->contains(QStringLiteral("内容太大")), qPrintable(*refused));
    QCOMPARE(read_settings_file(path, read).last_content, QStringLiteral("old text"));
}

void TestSettingsFile::failed_save_keeps_old_file_data()
{
    QTest::addColumn<SaveFault>("fault");
    QTest::newRow("folder is read-only") << SaveFault::ReadOnlyFolder;
    QTest::newRow("path is taken by a folder") << SaveFault::PathIsFolder;
    QTest::newRow("disk refuses the write halfway") << SaveFault::FileSizeLimit;
    QTest::newRow("family the system encoding cannot hold") << SaveFault::UnencodableFontFamily;
}

void TestSettingsFile::failed_save_keeps_old_file()
{
    QFETCH(SaveFault, fault);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    const QByteArray old_bytes = settings_file_bytes(AppOptions(), QStringLiteral("old text"));
    AppOptions options = changed_options();
    // Stays null unless a fault changes rights or limits that must be put back.
    std::unique_ptr<Undo> undo;

    switch (fault) {
    case SaveFault::ReadOnlyFolder: {
        QVERIFY(write_bytes(path, old_bytes));
        const auto permissions = QFile::permissions(folder);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        undo = std::make_unique<Undo>([folder, permissions] { QFile::setPermissions(folder, permissions); });
        // Root writes into read-only folders. After QSKIP returns, undo still restores the
        // folder's rights.
        QFile probe(dir.filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly))
            QSKIP("this user writes into read-only folders");
        break;
    }
    case SaveFault::PathIsFolder:
        QVERIFY(QDir().mkdir(path));
        break;
    case SaveFault::FileSizeLimit: {
#ifdef Q_OS_UNIX
        QVERIFY(write_bytes(path, old_bytes));
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Beyond the limit the kernel would otherwise kill the test with SIGXFSZ; ignored, the
        // write simply fails.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // 16 bytes is less than the old file already holds, so the save cannot complete a write of
        // the new file.
        small.rlim_cur = 16;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        undo = std::make_unique<Undo>([saved, old_handler] {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, old_handler);
        });
#else
        QSKIP("needs a file size limit");
#endif
        break;
    }
    case SaveFault::UnencodableFontFamily:
        QVERIFY(write_bytes(path, old_bytes));
        // A lone high surrogate has no UTF-8 form, so the bytes cannot be built.
        options.current_font_family = QStringLiteral("Broken ") + QChar(0xd800);
        break;
    }

    const std::optional<QString> error = write_settings_file(path, options, QStringLiteral("new text"));
    // Rights and limits are restored before the checks, so reading and listing the folder run
    // normally.
    undo.reset();
    QVERIFY(error.has_value());
    QVERIFY(!error->isEmpty());
    // Tells the faults apart: only the unencodable family makes the built bytes empty; the others
    // fail on the disk.
    QCOMPARE(settings_file_bytes(options, QString()).isEmpty(), fault == SaveFault::UnencodableFontFamily);

    // A folder at the path must stay a folder, and no file may appear beside it.
    if (fault == SaveFault::PathIsFolder) {
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    } else {
        QCOMPARE(read_bytes(path), old_bytes);
        // No temporary file is left beside it either.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("calculator_settings.ini")});
    }
}

// The warning box is Chinese, so is every fault it quotes; keys, values and
// lines of the file stand as they are.
void TestSettingsFile::faults_are_told_in_chinese_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("a whole number that is none")
        << QByteArray("[Settings]\nfont_size = abc\n") << QStringLiteral("font_size：'abc' 不是整数");
    QTest::newRow("a switch that is none")
        << QByteArray("[Settings]\ntopmost = maybe\n")
        << QStringLiteral("topmost：'maybe' 不是开关值（1、yes、true、on / 0、no、false、off）");
    QTest::newRow("a text that does not decode")
        << QByteArray("[Settings]\nlast_content = MSsyPTM\n")
        << QStringLiteral("last_content 不是以 base64 编码的 UTF-8 文本");
    QTest::newRow("a time that is none")
        << QByteArray("[Settings]\ntext_saved_at = yesterday\n")
        << QStringLiteral("text_saved_at：'yesterday' 不是日期和时间");
    // A line's number is quoted as "第 N 行", the form the load rows search for.
    QTest::newRow("a key before any section")
        << QByteArray("font_size = 14\n[Settings]\n") << QStringLiteral("第 1 行在第一个节标题之前：'font_size = 14'");
    QTest::newRow("a section given twice")
        << QByteArray("[Settings]\n[Settings]\n") << QStringLiteral("第 2 行：节标题 '[Settings]' 重复出现");
    QTest::newRow("a line that is nothing")
        << QByteArray("[Settings]\nnothing here\n")
        << QStringLiteral("第 2 行既不是键，也不是注释或节标题：'nothing here'");
    QTest::newRow("a key given twice")
        << QByteArray("[Settings]\nfont_size = 1\nfont_size = 2\n")
        << QStringLiteral("第 3 行：键 'font_size' 在本节中重复出现");
    QTest::newRow("bytes that are not text")
        << QByteArray("[Settings]\nfont_family = Caf\xe9\n") << QStringLiteral("第 2 行含有不符合系统编码（UTF-8）的字节");
    // With several faults, one is quoted and the others are only counted after it, as this exact
    // string fixes.
    QTest::newRow("more faults are counted")
        << QByteArray("[Settings]\nfont_size = a\ntopmost = b\nfont_size = 3\n")
        << QStringLiteral("第 4 行：键 'font_size' 在本节中重复出现（另有 1 处错误）");
}

void TestSettingsFile::faults_are_told_in_chinese()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    AppOptions options;
    // Exact equality: a changed word or punctuation mark fails the row.
    QCOMPARE(parse_settings(file, options).error, error);
}

void TestSettingsFile::refused_saves_are_told_in_chinese_data()
{
    QTest::addColumn<QString>("font_family");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // A lone surrogate is unpaired, so UTF-8 cannot hold it, whether it sits in the text or in an
    // option.
    const QString lone_surrogate(QChar(0xd800));
    QTest::newRow("a broken character in the text")
        << QStringLiteral("Arial") << (QStringLiteral("1+1") + lone_surrogate)
        << QStringLiteral("内容中有 UTF-8 无法保存的残缺字符（不成对的代理项）");
    QTest::newRow("a broken character in an option")
        << (QStringLiteral("Arial") + lone_surrogate) << QStringLiteral("1+1")
        << QStringLiteral("font_family 的值含有系统编码（UTF-8）无法表示的字符");
    // The same size as the refusal in text_at_the_size_limit_reads_back_and_beyond_it_is_refused,
    // now with its exact wording.
    QTest::newRow("a text too large to be read back")
        << QStringLiteral("Arial") << QString(48 * 1024 * 1024 + 3, u'7')
        << QStringLiteral("内容太大，无法保存：文件将有 65 MB，而最多只能读回 64 MB");
}

void TestSettingsFile::refused_saves_are_told_in_chinese()
{
    QFETCH(QString, font_family);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    AppOptions options;
    options.current_font_family = font_family;
    // The whole optional is compared, so a save that succeeds (nullopt) also fails the row.
    QCOMPARE(write_settings_file(dir.filePath(QStringLiteral("calculator_settings.ini")), options, text),
             std::optional<QString>(error));
}

// Runs without a GUI application; nothing here needs widgets or screens.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
