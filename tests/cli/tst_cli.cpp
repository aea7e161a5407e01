/*
 * Runs the built command-line program as a child process and checks what it does. For each mode it
 * checks the exit code, standard output and standard error: evaluating lines with --eval,
 * rewriting lines in sheet mode when no mode flag is given, totalling with --total, help, version,
 * and rejected options. run_cli starts the program, writes the given bytes to its standard input
 * and closes it so the program sees the end of input, then collects both streams once it exits.
 * The _data functions supply rows that their matching slots compare. The tests that need an
 * address-space limit or a full device start their own QProcess instead.
 */
#include "live/text_limits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

namespace {

// Taken from the shared header rather than written out, so the long-line rows sit exactly at the
// limit and one byte past it.
constexpr qint64 LIMIT_BYTES = quillix::MAX_TEXT_BYTES;

// exit_code stays -1 when the program fails to start, times out or does not exit normally, so it
// cannot match the 0, 1 or 2 the tests expect.
struct CliRun {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Closing the write channel after writing input sends end of input; without it a program reading
// standard input would wait out the 60 second timeout.
CliRun run_cli(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(QUILLIX_CLI_PATH));
    process.setArguments(args);
    process.start();
    CliRun run;
    if (!process.waitForStarted())
        return run;
    process.write(input);
    process.closeWriteChannel();
    // After a kill the second wait collects the child, so QProcess is not destroyed while the
    // process still runs; the run then reports -1 and empty output.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // Only a normal exit carries an exit code; a crash keeps -1.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exit_code = process.exitCode();
    // Both streams are read after exit; waitForFinished keeps reading the pipes into QProcess's
    // buffers meanwhile, so the child does not block on a full pipe.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// True only for text that ends in LF and holds no other LF, so empty text, a message over two
// lines and a message without its line end all fail.
bool is_one_line(const QByteArray& text)
{
    return text.endsWith('\n') && text.count('\n') == 1;
}

}  // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void eval_prints_one_line_per_input_line_data();
    void eval_prints_one_line_per_input_line();
    void bad_option_exits_2_naming_it_data();
    void bad_option_exits_2_naming_it();
    void unreadable_file_is_reported_and_the_others_processed();
    void sheet_mode_data();
    void sheet_mode();
    void total_reads_the_lines_as_a_paste_data();
    void total_reads_the_lines_as_a_paste();
    void total_of_inputs_not_all_read_is_not_printed();
    void help_prints_usage();
    void version_prints_the_version();
    void byte_order_mark_is_dropped_at_the_start_of_each_file();
    void endless_line_is_refused_without_growing();
    void line_longer_than_the_window_keeps_is_refused_data();
    void line_longer_than_the_window_keeps_is_refused();
    void write_error_gives_a_non_zero_exit_data();
    void write_error_gives_a_non_zero_exit();
};

// Each row holds the arguments, the bytes sent to standard input and the exact standard output
// expected; standard error must stay empty in every row.
void TestCli::eval_prints_one_line_per_input_line_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QStringList eval{QStringLiteral("--eval")};
    // Builds --eval followed by the extra arguments, so every row runs in eval mode.
    const auto with = [&](std::initializer_list<const char*> more) {
        QStringList args = eval;
        for (const char* arg : more)
            args << QString::fromUtf8(arg);
        return args;
    };

    QTest::newRow("results in input order") << eval << QByteArray("1+2\n2×3\n10÷4\n") << QByteArray("3\n6\n2.5\n");
    // 1÷0 and "2 3" give no result, yet each still yields an empty line, so output line n always
    // answers input line n.
    QTest::newRow("no result gives an empty line") << eval << QByteArray("1÷0\n\n2 3\n5\n") << QByteArray("\n\n\n5\n");
    QTest::newRow("last line without LF still counts") << eval << QByteArray("1+1\n2+2") << QByteArray("2\n4\n");
    QTest::newRow("empty input gives no output") << eval << QByteArray() << QByteArray();
    // A byte order mark with nothing behind it holds no line, so not even an empty line is
    // written, unlike the lone LF below.
    QTest::newRow("an input of a byte order mark alone holds no line")
        << eval << QByteArray("\xEF\xBB\xBF") << QByteArray();
    QTest::newRow("a lone LF is one empty line") << eval << QByteArray("\n") << QByteArray("\n");
    QTest::newRow("CR before LF is dropped") << eval << QByteArray("1+1\r\n2+2\r\n") << QByteArray("2\n4\n");
    // A lone CR ends no line: "1\r2" is one line with no result, so two lines come out, not three.
    QTest::newRow("lone CR stays inside its line") << eval << QByteArray("1\r2\n3\n") << QByteArray("\n3\n");
    QTest::newRow("form feed separates tokens within a line") << eval << QByteArray("1\f+\f2\n") << QByteArray("3\n");
    // NEL and LINE SEPARATOR stay inside their lines and do not stop 7 and 8 from evaluating.
    QTest::newRow("NEL and line separator do not end a line")
        << eval << QByteArray("7\xC2\x85\n8\xE2\x80\xA8\n") << QByteArray("7\n8\n");
    // The literal is split because a hex escape takes every hex digit behind it. Only the first
    // mark is dropped; the one opening line two stays in the text, so that line gives no result.
    QTest::newRow("byte order mark dropped at the start of the input only") << eval
                                                                            << QByteArray("\xEF\xBB\xBF"
                                                                                          "1+1\n\xEF\xBB\xBF"
                                                                                          "2+2\n3\n")
                                                                            << QByteArray("2\n\n3\n");
    // A 0xFF after "1+1" and a lone 0xC3 lead byte each spoil only their own line; line three
    // still gives 2.
    QTest::newRow("invalid UTF-8 reads as a replacement character")
        << eval << QByteArray("1+1\xFF\n\xC3\n2\n") << QByteArray("\n\n2\n");
    QTest::newRow("dash names standard input") << with({"-"}) << QByteArray("1+1\n") << QByteArray("2\n");

    // 2.675 must give 2.68 even though the nearest double lies just below 2.675, so plain binary
    // rounding fails this row.
    QTest::newRow("places round halves away from zero")
        << with({"--places", "2"}) << QByteArray("1÷3\n2.675\n") << QByteArray("0.33\n2.68\n");
    // A -1 following --places is taken as its value, not as an unknown short option.
    QTest::newRow("places -1 as a separate argument is a value")
        << with({"--places", "-1"}) << QByteArray("1÷3\n") << QByteArray("0.3333333333\n");
    // Negative places fall back to ten places: 2÷3 gives 0.6666666667, the last digit rounded up.
    QTest::newRow("any negative places is unlimited")
        << with({"--places=-5"}) << QByteArray("2÷3\n") << QByteArray("0.6666666667\n");
    // floor keeps 0.29 as it is and cuts 2.675 to 2.67.
    QTest::newRow("mode floor") << with({"--places", "2", "--mode", "floor"}) << QByteArray("0.29\n2.675\n")
                                << QByteArray("0.29\n2.67\n");
    // ceil pads 1.1 to 1.10 and lifts 1.001 to 1.01.
    QTest::newRow("mode ceil with equals form")
        << with({"--places=2", "--mode=ceil"}) << QByteArray("1.1\n1.001\n") << QByteArray("1.10\n1.01\n");
    // An empty mode is no error; the run exits 0 and rounds to nearest.
    QTest::newRow("empty mode text rounds to nearest")
        << with({"--places", "2", "--mode", ""}) << QByteArray("2.675\n") << QByteArray("2.68\n");
    // FLOOR is not floor: it is accepted and still rounds to nearest.
    QTest::newRow("mode text is case-sensitive")
        << with({"--places", "2", "--mode", "FLOOR"}) << QByteArray("2.675\n") << QByteArray("2.68\n");
    // Grouping puts commas in the integer part only; the fraction 891 stays as it is.
    QTest::newRow("separators on by default") << eval << QByteArray("1234567.891\n") << QByteArray("1,234,567.891\n");
    QTest::newRow("separators off") << with({"--separators", "off"}) << QByteArray("1234567.891\n")
                                    << QByteArray("1234567.891\n");

    // 0.1+0.2 shows all 17 significant digits instead of the 0.3 that ten places would give.
    QTest::newRow("full shows the digits beyond ten places")
        << with({"--full"}) << QByteArray("0.1+0.2\n") << QByteArray("0.30000000000000004\n");
    // sin(pi) is not exactly zero in doubles, and --full keeps the tiny remainder in exponent
    // form.
    QTest::newRow("full keeps tiny values in exponent form")
        << with({"--full"}) << QByteArray("sin(pi)\n") << QByteArray("1.2246467991473532e-16\n");
    QTest::newRow("full writes integral values in full")
        << with({"--full", "--separators=off"}) << QByteArray("1e20\n") << QByteArray("100000000000000000000\n");
    QTest::newRow("full still groups with separators on")
        << with({"--full"}) << QByteArray("1e20\n") << QByteArray("100,000,000,000,000,000,000\n");
    // 1/0 and 10**16 give empty lines. 0.125-0.13 is -0.005, which rounds away from zero to minus
    // one fen before it is written.
    QTest::newRow("capital amounts of the results")
        << with({"--capital"}) << QByteArray("1680.32\n6,007.14\n1/0\n10**16\n0.125-0.13\n")
        << QByteArray("壹仟陆佰捌拾元零叁角贰分\n陆仟零柒元壹角肆分\n\n\n负壹分\n");
    // With --places 0, 2.5 rounds to 3 first, so the capital form follows the rendered result.
    QTest::newRow("capital of the result rendered at the places")
        << with({"--capital", "--places", "0"}) << QByteArray("2.5\n") << QByteArray("叁元整\n");
    // 万 and 亿 scale the number before them: 3.5万×12 is 35,000×12 = 420,000, and 2万+13％ is 20,000
    // raised by 13 percent, 22,600. The stacked 3万万 gives no result.
    QTest::newRow("ten thousands and hundred millions")
        << eval << QByteArray("3.5万×12\n1.2亿÷3\n2万+13％\n3万万\n") << QByteArray("420,000\n40,000,000\n22,600\n\n");
    // --full overrides both options: 2.5 keeps its half despite places 0 and floor.
    QTest::newRow("full ignores places and mode")
        << with({"--full", "--places", "0", "--mode", "floor"}) << QByteArray("2.5\n") << QByteArray("2.5\n");
}

// Also runs the --total rows, whose columns match: exit 0, exact output and nothing on standard
// error.
void TestCli::eval_prints_one_line_per_input_line()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    const CliRun run = run_cli(args, input);
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, expected);
    QCOMPARE(run.err, QByteArray());
}

// Each row names the text the error message must quote: the option itself, or the value it
// rejected.
void TestCli::bad_option_exits_2_naming_it_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("named");

    QTest::newRow("unknown long option") << QStringList{"--eval", "--bogus"} << QByteArray("--bogus");
    // -x comes before --eval, so an unknown option is refused wherever it stands.
    QTest::newRow("unknown short option") << QStringList{"-x", "--eval"} << QByteArray("-x");
    QTest::newRow("places not a number") << QStringList{"--eval", "--places", "abc"} << QByteArray("abc");
    QTest::newRow("places not an integer") << QStringList{"--eval", "--places=1.5"} << QByteArray("1.5");
    // 99999999999 is past 2^31-1, so it is refused rather than wrapped into range.
    QTest::newRow("places beyond int") << QStringList{"--eval", "--places", "99999999999"} << QByteArray("99999999999");
    QTest::newRow("places without value") << QStringList{"--eval", "--places"} << QByteArray("--places");
    QTest::newRow("separators neither on nor off") << QStringList{"--eval", "--separators", "yes"} << QByteArray("yes");
    QTest::newRow("negative cursor") << QStringList{"--eval", "--cursor", "-1"} << QByteArray("-1");
    // A flag that takes no value refuses the equals form, and the message names --eval.
    QTest::newRow("flag given a value") << QStringList{"--eval=1"} << QByteArray("--eval");
}

void TestCli::bad_option_exits_2_naming_it()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, named);

    // The input 1+1 is supplied so that a run which ignored the error would print 2 and fail the
    // output check.
    const CliRun run = run_cli(args, "1+1\n");
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(is_one_line(run.err), run.err.constData());
    QVERIFY2(run.err.contains(named), run.err.constData());
}

void TestCli::unreadable_file_is_reported_and_the_others_processed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QVERIFY(write(QStringLiteral("a.txt"), "1+1\n"));
    QVERIFY(write(QStringLiteral("b.txt"), "2×3"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));

    // The inputs are, in order, a.txt, a missing file, the directory itself and b.txt. Both bad
    // inputs are reported and the exit code is 1, yet a.txt and b.txt are still evaluated; b.txt's
    // line has no LF.
    const CliRun run = run_cli({QStringLiteral("--eval"), dir.filePath(QStringLiteral("a.txt")), missing, dir.path(),
                                dir.filePath(QStringLiteral("b.txt"))});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QByteArray("2\n6\n"));
    QVERIFY2(run.err.contains(missing.toUtf8()), run.err.constData());
    // missing.txt lies inside the directory, so a plain contains on the directory path would pass
    // on that message alone; the closing quote makes the check find the directory's own report.
    QVERIFY2(run.err.contains(dir.path().toUtf8() + "'"), run.err.constData());
}

// With no mode flag each line is written back with its results recomputed; rows give the
// arguments, the input and the exact output.
void TestCli::sheet_mode_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("first segment gets its result appended")
        << QStringList{} << QByteArray("1+2\n") << QByteArray("1+2=3\n");
    // 10+2 gives 12, then 12+4 = 16, then 16+5 = 21; the stale 3, 7 and 12 are all replaced.
    QTest::newRow("chain is recomputed from the first segment")
        << QStringList{} << QByteArray("10+2=3+4=7+5=12\n") << QByteArray("10+2=12+4=16+5=21\n");
    // Separators on regroup 1234 in the expression as well, and the stale 0 becomes 1,235.
    QTest::newRow("numbers are regrouped with separators on")
        << QStringList{} << QByteArray("1234+1=0\n") << QByteArray("1,234+1=1,235\n");
    QTest::newRow("separators off leave numbers alone")
        << QStringList{"--separators", "off"} << QByteArray("1234+1=0\n") << QByteArray("1234+1=1235\n");
    // Column 7 is the end of "1+2=3+4", so the last segment 3+4 is evaluated and =7 appended.
    QTest::newRow("cursor column picks the segment")
        << QStringList{"--cursor", "7"} << QByteArray("1+2=3+4\n") << QByteArray("1+2=3+4=7\n");
    QTest::newRow("cursor past the end means the end")
        << QStringList{"--cursor", "99"} << QByteArray("1+2=3+4\n") << QByteArray("1+2=3+4=7\n");
    // 1/3 is 0.333…, which ceil at two places lifts to 0.34.
    QTest::newRow("places and mode reach the results")
        << QStringList{"--places", "2", "--mode", "ceil"} << QByteArray("1/3=0\n") << QByteArray("1/3=0.34\n");
    // A line with no calculation and an empty line pass through unchanged, so no line is lost.
    QTest::newRow("line without a result is kept")
        << QStringList{} << QByteArray("note: rent\n\n") << QByteArray("note: rent\n\n");
    // What one run writes, the next leaves as it is.
    QTest::newRow("an infinite result reads back as itself")
        << QStringList{} << QByteArray("1e308+1e308=inf\n-1e308-1e308=-inf\n")
        << QByteArray("1e308+1e308=inf\n-1e308-1e308=-inf\n");
    // 1e308×10 overflows to inf on both sides, and inf minus inf is nan.
    QTest::newRow("a nan result reads back as itself")
        << QStringList{} << QByteArray("1e308×10-1e308×10=nan\n") << QByteArray("1e308×10-1e308×10=nan\n");
    QTest::newRow("an exponent result reads back as itself")
        << QStringList{} << QByteArray("1÷200,000=5e-06\n") << QByteArray("1÷200,000=5e-06\n");
}

// Only exit code and standard output are compared here; standard error is not checked.
void TestCli::sheet_mode()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);

    const CliRun run = run_cli(args, input);
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, output);
}

// --total reads all lines as one paste and prints one summary line, its parts parted by
// ideographic spaces.
void TestCli::total_reads_the_lines_as_a_paste_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QStringList total{QStringLiteral("--total")};
    // 1,234.50 - 345.67 + 35,000 = 35,888.83 over 3 figures; 35,888.83÷3 = 11,962.9433…, shown at
    // four places.
    QTest::newRow("amounts in finance forms")
        << total << QByteArray("¥1,234.50\n(345.67)\n3.5万\n") << QByteArray("全部　合计 35,888.83　计数 3　平均 11,962.9433\n");
    // 1+2 gives 3, 2×3=6 counts 6, 合计 and the empty line are skipped, and 1+1=3 is recomputed to
    // 2: 3+6+2 = 11 over 3 figures, average 3.67.
    QTest::newRow("calculations calculated, results brought up to date")
        << total << QByteArray("1+2\n2×3=6\n合计\n\n1+1=3\n") << QByteArray("全部　合计 11　计数 3　平均 3.67\n");
    // 1.234,50 and the line of item text hold digits but yield no figure; they are reported as 2
    // lines not counted and only 5 is summed.
    QTest::newRow("lines with digits that give no figure")
        << total << QByteArray("1.234,50\n办公用品 3 12.50\n5\n") << QByteArray("全部　合计 5　计数 1　2 行未计入　平均 5\n");
    // 1,000.5 + 1÷3 = 1,000.8333… shown as 1000.83; the average 500.4166… shows as 500.42.
    QTest::newRow("at places, without separators")
        << QStringList{"--total", "--places", "2", "--separators", "off"} << QByteArray("1,000.5\n1÷3\n")
        << QByteArray("全部　合计 1000.83　计数 2　平均 500.42\n");
    // With nothing read, only 全部 is printed.
    QTest::newRow("empty input") << total << QByteArray() << QByteArray("全部\n");
}

// The total rows have the eval rows' columns, so the eval check reads this slot's current row.
void TestCli::total_reads_the_lines_as_a_paste()
{
    eval_prints_one_line_per_input_line();
}

void TestCli::total_of_inputs_not_all_read_is_not_printed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    // Standard input gives 5, but the missing file leaves the total incomplete: exit 1, no
    // summary, and the missing path in the error.
    const CliRun run = run_cli({QStringLiteral("--total"), QStringLiteral("-"), missing}, "5\n");
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(missing.toUtf8()), run.err.constData());
}

void TestCli::help_prints_usage()
{
    // --help is honoured even after --eval, and it exits 0.
    const CliRun run = run_cli({QStringLiteral("--eval"), QStringLiteral("--help")});
    QCOMPARE(run.exit_code, 0);
    // The usage line must open the output, so nothing is printed before it.
    QVERIFY(run.out.startsWith("Usage: quillix-cli"));
    for (const char* option :
         {"--eval", "--capital", "--total", "--full", "--places", "--mode", "--separators", "--cursor", "--version"})
        QVERIFY2(run.out.contains(option), option);
    QVERIFY(!run.out.contains("not available"));
}

void TestCli::version_prints_the_version()
{
    const CliRun run = run_cli({QStringLiteral("--version")});
    QCOMPARE(run.exit_code, 0);
    // QUILLIX_VERSION must be a string literal, as it is joined to the others at compile time.
    QCOMPARE(run.out, QByteArray("quillix-cli " QUILLIX_VERSION "\n"));
}

void TestCli::byte_order_mark_is_dropped_at_the_start_of_each_file()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Split for the same reason as in the eval rows: \xBF6 would read as one hex escape. Each
        // file's own mark is dropped, so both files give 42.
        file.write("\xEF\xBB\xBF"
                   "6×7\n");
    }
    const CliRun run = run_cli(
        {QStringLiteral("--eval"), dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("b.txt"))});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, QByteArray("42\n42\n"));
}

// /dev/zero is one line that never ends. It is refused once it is longer
// than a window can keep, before it takes more memory than that: here the
// process may take little more than four times the limit.
void TestCli::endless_line_is_refused_without_growing()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows has no /dev/zero and no address-space limit for a child; "
          "the long-line cases below cover the refusal there");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
#endif
#ifndef Q_OS_WIN
    // Started by hand, not with run_cli, so the limit can be set in the child alone.
    QProcess process;
    process.setProgram(QStringLiteral(QUILLIX_CLI_PATH));
    process.setArguments({QStringLiteral("--eval"), QStringLiteral("/dev/zero")});
    // The modifier runs in the child before the program starts, so the test process itself keeps
    // its own address space; both the soft and the hard limit are set.
    process.setChildProcessModifier([] {
        const rlimit limit{LIMIT_BYTES * 4, LIMIT_BYTES * 4};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start();
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForFinished(60000));
    // A normal exit with code 1 shows that the program refused the line itself, within the limit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(is_one_line(err), err.constData());
    // The message quotes the file name, counts the line and states the limit in MB.
    QVERIFY2(err.contains("'/dev/zero'") && err.contains("line 1 ") && err.contains(" 48 MB"), err.constData());
#endif
}

// length is the byte count of the NUL line; the file adds an LF and "1+1" behind it.
void TestCli::line_longer_than_the_window_keeps_is_refused_data()
{
    QTest::addColumn<QByteArray>("before");  // the lines in front of the long one
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("message");  // empty: none

    // A line exactly at the limit is read: it gives an empty output line, and the 1+1 behind it
    // gives 2 with exit 0.
    QTest::newRow("a line as long as the limit is read")
        << QByteArray() << LIMIT_BYTES << 0 << QByteArray("\n2\n") << QByteArray();
    // One byte more is refused and ends the run, so the 1+1 behind it is never printed.
    QTest::newRow("a line one byte longer is refused")
        << QByteArray() << LIMIT_BYTES + 1 << 1 << QByteArray() << QByteArray("line 1 ");
    QTest::newRow("the lines in front of it are written")
        << QByteArray("6×7\n\n") << LIMIT_BYTES + 1 << 1 << QByteArray("42\n\n") << QByteArray("line 3 ");
}

// The long line is NUL bytes, which evaluate to no result, so the run costs
// reading and not arithmetic; "1+1" behind it tells whether reading went on.
void TestCli::line_longer_than_the_window_keeps_is_refused()
{
    QFETCH(QByteArray, before);
    QFETCH(qint64, length);
    QFETCH(int, exit_code);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(before), before.size());
    // resize grows the file with zero bytes, which form the long line; the seek then puts the LF
    // right behind them.
    QVERIFY(file.resize(before.size() + length));  // sparse: no 48 MB written to disk
    QVERIFY(file.seek(before.size() + length));
    QCOMPARE(file.write("\n1+1\n"), qint64(5));
    file.close();

    const CliRun run = run_cli({QStringLiteral("--eval"), path});
    QCOMPARE(run.exit_code, exit_code);
    QCOMPARE(run.out, output);
    // An empty message means a clean run that must leave standard error empty.
    if (message.isEmpty()) {
        QCOMPARE(run.err, QByteArray());
    } else {
        QVERIFY2(is_one_line(run.err), run.err.constData());
        QVERIFY2(run.err.contains(message) && run.err.contains(" 48 MB") && run.err.contains(path.toUtf8()),
                 run.err.constData());
    }
}

void TestCli::write_error_gives_a_non_zero_exit_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QByteArray();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QByteArray();
    QTest::newRow("one result") << QStringList{QStringLiteral("--eval")} << QByteArray("1+1\n");
    QTest::newRow("sheet mode") << QStringList{} << QByteArray("1+1\n");
    // More than one write's worth: the first write already fails.
    QTest::newRow("a long batch") << QStringList{QStringLiteral("--eval")} << QByteArray("1+1\n").repeated(600'000);
}

// A full disk behind standard output: the run is no success, and says so
// once.
void TestCli::write_error_gives_a_non_zero_exit()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");

    // Started by hand because run_cli reads standard output through a pipe, and here it must go to
    // /dev/full.
    QProcess process;
    process.setProgram(QStringLiteral(QUILLIX_CLI_PATH));
    process.setArguments(args);
    // /dev/full opens but fails every write with ENOSPC.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start();
    QVERIFY(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(is_one_line(err), err.constData());
    // The expected text comes from strerror(ENOSPC), so the check holds whatever the C library's
    // wording.
    QVERIFY2(err.contains("cannot write to standard output: ") && err.contains(::strerror(ENOSPC)), err.constData());
}

// Runs the slots with a QCoreApplication; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
