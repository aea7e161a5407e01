// The sheet on paper: what the PDF export and the printer get, read back
// from the PDF as text, and what a failed write leaves behind.

#include "test_home.h"
#include "window/calculator_app.h"
#include "window/sheet_export.h"
#include "ui/sheet_print.h"
#include "ui/text_area.h"
#include "ui/totals_bar.h"
#include "calculator_app_access.h"
#include "file_bytes.h"
#include "modal_guard.h"

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace quillix;

Q_DECLARE_METATYPE(quillix::MenuCommand)

namespace {

// What the progress window was asked to show.
struct ProgressSeen {
    QList<ProgressRequest> requests;
    QStringList labels;
    bool cancellable = true;
    qint64 done = 0;
    qint64 total = 0;
    int open = 0;
};

class FakeProgress : public ProgressWindow {
public:
    explicit FakeProgress(ProgressSeen& seen) : seen_(seen) { ++seen_.open; }
    ~FakeProgress() override { --seen_.open; }
    FakeProgress(const FakeProgress&) = delete;
    FakeProgress& operator=(const FakeProgress&) = delete;

    void set_progress(qint64 done, qint64 total) override
    {
        seen_.done = done;
        seen_.total = total;
    }
    void set_label(const QString& label) override { seen_.labels.append(label); }
    void set_cancellable(bool cancellable) override { seen_.cancellable = cancellable; }
    void show_now() override { }

private:
    ProgressSeen& seen_;
};

}  // namespace

class TstPrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pdf_holds_the_sheet_in_order();
    void selection_prints_only_its_lines();
    void failed_write_shows_an_error_and_leaves_nothing();
    void failed_write_keeps_what_was_there_data();
    void failed_write_keeps_what_was_there();
    void name_without_suffix_asks_before_replacing_data();
    void name_without_suffix_asks_before_replacing();
    void print_goes_through_the_dialog();
    void chinese_text_reads_back_as_written_data();
    void chinese_text_reads_back_as_written();
    void totals_keep_the_last_line_with_them_data();
    void totals_keep_the_last_line_with_them();
    void export_runs_while_the_window_answers();
    void cancelled_job_leaves_nothing_data();
    void cancelled_job_leaves_nothing();
    void closing_the_window_stops_the_export();

private:
    TextArea* area() const { return CalculatorAppTestAccess::text_area(*app); }
    QString bar_text() const { return CalculatorAppTestAccess::totals_bar(*app)->text(); }
    QAction* action(MenuCommand command) const { return CalculatorAppTestAccess::menu(*app).action(command); }
    SheetExport& sheet_export() const { return CalculatorAppTestAccess::sheet_export(*app); }
    // Gives the command and waits until its pages are painted and written.
    void run(MenuCommand command)
    {
        action(command)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet_export().is_running(), 60'000);
    }
    void set_text(const QString& text)
    {
        area()->setPlainText(text);
        QTextCursor c = area()->textCursor();
        c.movePosition(QTextCursor::End);
        area()->setTextCursor(c);
    }
    QString settings_path() const { return QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini")); }
    // The PDF's text as pdftotext reads it, page by page in reading order,
    // with wide spaces and runs of spaces as one space.
    static QString pdf_text(const QString& path)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            return QStringLiteral("(pdftotext is missing: install poppler-utils)");
        QProcess process;
        process.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        if (!process.waitForFinished(30'000) || process.exitCode() != 0)
            return QStringLiteral("(pdftotext failed: %1)").arg(QString::fromUtf8(process.readAllStandardError()));
        QString text = QString::fromUtf8(process.readAllStandardOutput());
        text.replace(QChar(0x3000), u' ');
        text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        return text;
    }
    static QString spaced(QString text)
    {
        return text.replace(QChar(0x3000), u' ');
    }
    static QString squeezed(QString text)
    {
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    }
    // pdftotext drops the spaces of a centred footer.
    static QString footer(int page, int pages) { return page_footer(page, pages).remove(u' '); }

    QTemporaryDir home_;
    QTemporaryDir out_;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
    QList<MessageBoxRequest> messages;
    QString pdf_path;  // what the file dialog answers
    bool replace_answer = false;
    QStringList replace_questions;
    bool print_accepted = true;
    QString print_path;  // where the "printer" writes
    int print_dialogs = 0;
    ProgressSeen progress;
};

void TstPrint::initTestCase()
{
    QVERIFY(home_.isValid());
    QVERIFY(out_.isValid());
    quillix::testing::use_home_folder(home_.path());
}

void TstPrint::init()
{
    cleanup();
    // A window the last test dropped without closing left its recovery
    // file; restored a moment after the start, it would replace the text a
    // test has just set.
    QFile::remove(settings_path());
    QFile::remove(settings_path() + QStringLiteral(".recovery"));
    messages.clear();
    print_dialogs = 0;
    print_accepted = true;
    replace_answer = false;
    replace_questions.clear();
    progress = ProgressSeen();
    AppServices services;
    services.show_message = [this](QWidget*, const MessageBoxRequest& request) { messages.append(request); };
    services.choose_pdf_file = [this](QWidget*, const QString&, const QString&) { return pdf_path; };
    services.confirm_replace = [this](QWidget*, const QString& title, const QString& text) {
        replace_questions.append(title + u'|' + text);
        return replace_answer;
    };
    services.confirm_print = [this](QWidget*, QPrinter& printer) {
        ++print_dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(print_path);
        return print_accepted;
    };
    services.show_progress = [this](QWidget*, const ProgressRequest& request) -> std::unique_ptr<ProgressWindow> {
        progress.requests.append(request);
        return std::make_unique<FakeProgress>(progress);
    };
    root = std::make_unique<QWidget>();
    app = std::make_unique<CalculatorApp>(root.get(), services);
    root->show();
    QVERIFY(QTest::qWaitForWindowExposed(root.get()));
}

void TstPrint::cleanup()
{
    quillix::testing::fail_on_open_modal_widget();
    app.reset();
    root.reset();
}

// A stale line, a line too long for the page, and enough lines for a second
// page: header first, every line in order and whole, the totals last, a
// footer on each page; the text and the settings file untouched.
void TstPrint::pdf_holds_the_sheet_in_order()
{
    const QString long_line = QStringList(40, QStringLiteral("1234.56")).join(u'+') + QStringLiteral("=49,382.4");
    QStringList lines{QStringLiteral("1,234.50"), QStringLiteral("1+2=4"), long_line, QStringLiteral("5×5=25")};
    for (int i = 1; i <= 90; ++i)
        lines << QStringLiteral("%1+1=%2").arg(i).arg(i + 1);
    lines << QStringLiteral("the end");
    const QString sheet = lines.join(u'\n');
    set_text(sheet);
    QTRY_VERIFY(bar_text().contains(QStringLiteral("计数 ")));
    const QString totals = bar_text();
    QCOMPARE(totals.section(QChar(0x3000), -1), QStringLiteral("1 行结果已过期"));
    QFile::remove(settings_path());

    pdf_path = QDir(out_.path()).filePath(QStringLiteral("sheet"));  // ".pdf" is added
    run(MenuCommand::ExportPdf);
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QVERIFY(QFile::exists(pdf_path + QStringLiteral(".pdf")));
    QVERIFY(!QFile::exists(pdf_path));
    QCOMPARE(area()->toPlainText(), sheet);
    QVERIFY(!QFile::exists(settings_path()));  // nothing saved on the way

    const QString text = pdf_text(pdf_path + QStringLiteral(".pdf"));
    QVERIFY2(text.startsWith(QStringLiteral("打印时间 ") + QDate::currentDate().toString(Qt::ISODate)),
             qPrintable(text.left(200)));
    // Every line in order, the long one across rows that each hold whole
    // numbers only.
    qsizetype at = 0;
    for (const QString& line : {QStringLiteral("1,234.50"), QStringLiteral("1+2=4"), QStringLiteral("5×5=25"),
                                QStringLiteral("45+1=46"), QStringLiteral("90+1=91"), QStringLiteral("the end")}) {
        const qsizetype found = text.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("«%1» missing after position %2 in:\n%3").arg(line).arg(at).arg(text)));
        at = found + line.size();
    }
    // The totals come last; they may take two rows.
    QVERIFY2(squeezed(text.mid(at)).contains(squeezed(spaced(totals))), qPrintable(text.mid(at)));
    const qsizetype long_start = text.indexOf(QStringLiteral("1234.56+"));
    const qsizetype long_end = text.indexOf(QStringLiteral("=49,382.4"));
    QVERIFY(long_start >= 0 && long_end > long_start);
    const QStringList rows = text.mid(long_start, long_end - long_start).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(rows.size() >= 2, qPrintable(rows.join(u'|')));  // it wrapped
    static const QRegularExpression whole_terms(QStringLiteral("^\\+?(1234\\.56\\+)*(1234\\.56)?$"));
    for (const QString& row : rows)
        QVERIFY2(whole_terms.match(row.trimmed()).hasMatch(), qPrintable(row));
    // A footer on every page, counted against the pages there are.
    const int pages = static_cast<int>(text.count(u'\f'));
    QVERIFY2(pages >= 2, qPrintable(text));
    for (int page = 1; page <= pages; ++page)
        QVERIFY2(text.contains(footer(page, pages)), qPrintable(text));
}

void TstPrint::selection_prints_only_its_lines()
{
    set_text(QStringLiteral("1,234.50\n2,000\n345.67\nnote"));
    QTextCursor c = area()->textCursor();
    c.setPosition(area()->document()->findBlockByNumber(1).position());
    c.setPosition(area()->document()->findBlockByNumber(2).position() + 6, QTextCursor::KeepAnchor);
    area()->setTextCursor(c);
    QTRY_COMPARE(bar_text(), QStringLiteral("选中 2 行　合计 2,345.67　计数 2　平均 1,172.835"));
    pdf_path = QDir(out_.path()).filePath(QStringLiteral("selection.pdf"));
    run(MenuCommand::ExportPdf);
    const QString text = pdf_text(pdf_path);
    QVERIFY2(text.contains(QStringLiteral("2,000\n345.67\n")), qPrintable(text));
    QVERIFY2(text.contains(spaced(bar_text())), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("1,234.50")) && !text.contains(QStringLiteral("note")), qPrintable(text));
}

void TstPrint::failed_write_shows_an_error_and_leaves_nothing()
{
    set_text(QStringLiteral("1+1=2"));
    // A folder that cannot exist, as a file stands where it would be: this
    // fails even for root, who may write into read-only folders.
    QFile blocker(QDir(out_.path()).filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    pdf_path = blocker.fileName() + QStringLiteral("/sheet.pdf");
    const QStringList before = QDir(out_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    run(MenuCommand::ExportPdf);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().kind, MessageBoxRequest::Kind::Error);
    QCOMPARE(messages.first().title, QStringLiteral("导出PDF"));
    QVERIFY2(messages.first().text.contains(QStringLiteral("sheet.pdf")), qPrintable(messages.first().text));
    QCOMPARE(QDir(out_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), before);

    // A cancelled file dialog writes nothing and says nothing.
    messages.clear();
    pdf_path.clear();
    run(MenuCommand::ExportPdf);
    QVERIFY(messages.isEmpty());
    QCOMPARE(QDir(out_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), before);
}

void TstPrint::failed_write_keeps_what_was_there_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a write that stops halfway, as on a full disk")
        << QStringLiteral("halfway") << QStringLiteral("文件太大");
    QTest::newRow("a link to a pipe") << QStringLiteral("pipe") << QStringLiteral("不是普通文件");
}

// The old file stays whole, nothing is left beside it, and the box says why
// in the window's language.
void TstPrint::failed_write_keeps_what_was_there()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
#ifdef Q_OS_UNIX
    set_text(QStringList(200, QStringLiteral("1234+5678=6,912")).join(u'\n'));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    pdf_path = folder.filePath(QStringLiteral("report.pdf"));
    const QByteArray old_pdf("%PDF-1.4 the report of last month");
    if (kind == QStringLiteral("pipe")) {
        const QString pipe = folder.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
        QVERIFY(QFile::link(pipe, pdf_path));
    } else {
        QVERIFY(quillix::testing::write_bytes(pdf_path, old_pdf));
    }
    const QStringList before = QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden);
    {
        // Writes past the limit fail as they do on a full disk; the limit
        // holds for this block only, and refuses without killing.
        rlimit old_limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &old_limit);
            std::signal(SIGXFSZ, old_handler);
        });
        rlimit limit = old_limit;
        limit.rlim_cur = 4096;
        if (kind == QStringLiteral("halfway"))
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        run(MenuCommand::ExportPdf);
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().kind, MessageBoxRequest::Kind::Error);
    QCOMPARE(messages.first().title, QStringLiteral("导出PDF"));
    QVERIFY2(messages.first().text.contains(reason), qPrintable(messages.first().text));
    QVERIFY2(messages.first().text.contains(folder.path()), qPrintable(messages.first().text));
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden), before);
    if (kind == QStringLiteral("pipe"))
        QVERIFY(QFileInfo(QFileInfo(pdf_path).symLinkTarget()).exists());
    else
        QCOMPARE(quillix::testing::read_bytes(pdf_path), old_pdf);
#else
    QSKIP("needs a file size limit and pipes");
#endif
}

void TstPrint::name_without_suffix_asks_before_replacing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("an existing file kept when the answer is no") << QStringLiteral("report") << true << false << true
                                                                 << false;
    QTest::newRow("an existing file replaced when the answer is yes") << QStringLiteral("report") << true << true
                                                                      << true << true;
    QTest::newRow("a new file needs no question") << QStringLiteral("report") << false << false << false << true;
    QTest::newRow("a full name was asked about by the file dialog")
        << QStringLiteral("report.pdf") << true << false << false << true;
}

// The file dialog asks before replacing the name typed in it; «.pdf» added
// behind that name afterwards makes another file, which is asked about here.
void TstPrint::name_without_suffix_asks_before_replacing()
{
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);

    set_text(QStringLiteral("1+1=2"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("report.pdf"));
    const QByteArray old_pdf("%PDF-1.4 the report of last month");
    if (exists)
        QVERIFY(quillix::testing::write_bytes(target, old_pdf));
    pdf_path = folder.filePath(typed);
    replace_answer = answer;
    run(MenuCommand::ExportPdf);

    QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
    QCOMPARE(replace_questions.size(), asked ? 1 : 0);
    if (asked) {
        QVERIFY2(replace_questions.first().startsWith(QStringLiteral("导出PDF|")), qPrintable(replace_questions.first()));
        QVERIFY2(replace_questions.first().contains(QDir::toNativeSeparators(target)),
                 qPrintable(replace_questions.first()));
    }
    const QByteArray now = quillix::testing::read_bytes(target);
    if (replaced) {
        QVERIFY(now.startsWith("%PDF"));
        QVERIFY(now != old_pdf);
    } else {
        QCOMPARE(now, old_pdf);
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("report.pdf")});
}

void TstPrint::print_goes_through_the_dialog()
{
    set_text(QStringLiteral("12+3=15\n100"));
    QTRY_VERIFY(bar_text().contains(QStringLiteral("计数 ")));
    print_path = QDir(out_.path()).filePath(QStringLiteral("printed.pdf"));
    print_accepted = false;
    run(MenuCommand::Print);
    QCOMPARE(print_dialogs, 1);
    QVERIFY(!QFile::exists(print_path));

    print_accepted = true;
    run(MenuCommand::Print);
    QCOMPARE(print_dialogs, 2);
    const QString text = pdf_text(print_path);
    QVERIFY2(text.contains(QStringLiteral("12+3=15\n100\n")), qPrintable(text));
    QVERIFY2(text.contains(spaced(bar_text())), qPrintable(text));
    QVERIFY2(text.contains(footer(1, 1)), qPrintable(text));
    QVERIFY(messages.isEmpty());
}

void TstPrint::chinese_text_reads_back_as_written_data()
{
    QTest::addColumn<MenuCommand>("command");
    QTest::newRow("导出PDF") << MenuCommand::ExportPdf;
    QTest::newRow("打印 to a PDF file") << MenuCommand::Print;
}

// The CJK fonts draw 用, 页, 行 and many more with the glyph of a look-alike
// radical; the PDF's text names what the sheet holds, so that searching it
// for «办公用品» finds the line.
void TstPrint::chinese_text_reads_back_as_written()
{
    QFETCH(MenuCommand, command);
    const QString sheet = QStringLiteral("办公用品 第1页\n胶水 八百 一二三\n运费 行李 12.50\n3+4=7");
    set_text(sheet);
    QTRY_VERIFY(bar_text().contains(QStringLiteral("计数 ")));
    pdf_path = QDir(out_.path()).filePath(QStringLiteral("chinese.pdf"));
    print_path = pdf_path;
    QFile::remove(pdf_path);
    run(command);
    QVERIFY(messages.isEmpty());
    const QString text = pdf_text(pdf_path);
    QVERIFY2(text.contains(sheet + u'\n'), qPrintable(text));
    QVERIFY2(text.contains(spaced(bar_text())), qPrintable(text));
    QVERIFY2(text.contains(footer(1, 1)), qPrintable(text));
}

void TstPrint::totals_keep_the_last_line_with_them_data()
{
    QTest::addColumn<int>("short_by");  // lines fewer than a full first page holds
    QTest::newRow("the last line fills the first page") << 0;
    QTest::newRow("the gap before the totals ends the first page") << 1;
}

// Where the totals no longer fit under the last line, the last line goes
// over to the next page with them.
void TstPrint::totals_keep_the_last_line_with_them()
{
    QFETCH(int, short_by);
    auto numbers = [](int count) {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << QString::number(i);
        return lines.join(u'\n');
    };
    auto pages_of = [this, &numbers](int count) {
        set_text(numbers(count));
        pdf_path = QDir(out_.path()).filePath(QStringLiteral("pages%1.pdf").arg(count));
        run(MenuCommand::ExportPdf);
        return pdf_text(pdf_path).split(u'\f');
    };
    // The lines a page holds, from a sheet longer than one.
    const QStringList first_page = pages_of(200).first().split(u'\n');
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    const int per_page = static_cast<int>(first_page.filter(number).size());
    QVERIFY2(per_page > 10, qPrintable(first_page.join(u'|')));

    const int count = per_page - short_by;
    const QStringList pages = pages_of(count);
    const QStringList with_totals = pages.filter(QStringLiteral("合计"));
    QCOMPARE(with_totals.size(), 1);
    QVERIFY2(with_totals.first().split(u'\n').contains(QString::number(count)), qPrintable(pages.join(u'|')));
    QVERIFY2(pages.first().split(u'\n').contains(QString::number(count - 1)), qPrintable(pages.join(u'|')));
}

// The pages are painted from the lines as they stood when the command was
// given; the window takes keys meanwhile, and the progress window follows
// the job and goes with it.
void TstPrint::export_runs_while_the_window_answers()
{
    set_text(QStringList(2000, QStringLiteral("12+3=15")).join(u'\n'));
    pdf_path = QDir(out_.path()).filePath(QStringLiteral("while.pdf"));
    action(MenuCommand::ExportPdf)->trigger();
    QVERIFY(sheet_export().is_running());
    QCOMPARE(progress.requests.size(), 1);
    QCOMPARE(progress.requests.first().title, QStringLiteral("导出PDF"));
    QCOMPARE(progress.requests.first().label, QStringLiteral("正在生成PDF…"));
    QCOMPARE(progress.open, 1);
    QTest::keyClick(area(), Qt::Key_Return);
    QTest::keyClicks(area(), QStringLiteral("7*6"));
    QCOMPARE(area()->document()->lastBlock().text(), QStringLiteral("7×6=42"));
    QTRY_VERIFY_WITH_TIMEOUT(!sheet_export().is_running(), 60'000);

    QCOMPARE(progress.open, 0);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
    const QString text = pdf_text(pdf_path);
    QVERIFY2(text.contains(QStringLiteral("12+3=15")), qPrintable(text.left(300)));
    QVERIFY2(!text.contains(QStringLiteral("7×6")), qPrintable(text.right(300)));
}

void TstPrint::cancelled_job_leaves_nothing_data()
{
    QTest::addColumn<MenuCommand>("command");
    QTest::newRow("a PDF cancelled while its pages are made") << MenuCommand::ExportPdf;
    QTest::newRow("a print cancelled before its pages go out") << MenuCommand::Print;
}

// 取消 before the file is written, or before the pages go to the printer:
// no file, no box, the window as it was.
void TstPrint::cancelled_job_leaves_nothing()
{
    QFETCH(MenuCommand, command);
    const QString sheet = QStringList(3000, QStringLiteral("1,234.5×3=3,703.5")).join(u'\n');
    set_text(sheet);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    pdf_path = folder.filePath(QStringLiteral("cancelled.pdf"));
    print_path = folder.filePath(QStringLiteral("printed.pdf"));
    action(command)->trigger();
    QVERIFY(sheet_export().is_running());
    QCOMPARE(progress.requests.size(), 1);
    progress.requests.first().cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet_export().is_running(), 60'000);

    QCOMPARE(progress.open, 0);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    QCOMPARE(area()->toPlainText(), sheet);
}

// The window goes while its PDF is being made: the job stops, and no file
// is left of it.
void TstPrint::closing_the_window_stops_the_export()
{
    set_text(QStringList(3000, QStringLiteral("250÷4=62.5")).join(u'\n'));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    pdf_path = folder.filePath(QStringLiteral("closed.pdf"));
    action(MenuCommand::ExportPdf)->trigger();
    QVERIFY(sheet_export().is_running());
    app.reset();
    root.reset();
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
}

QTEST_MAIN(TstPrint)
#include "tst_print.moc"
