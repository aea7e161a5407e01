// The totals of the lines as a user meets them: the bar along the bottom of
// the window, copying the total, the results pasted lines get, and figures
// copied without grouping commas.

#include "test_home.h"
#include "window/calculator_app.h"
#include "ui/text_area.h"
#include "ui/totals_bar.h"
#include "calculator_app_access.h"
#include "modal_guard.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace quillix;

class TstTotals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bar_totals_all_lines_or_the_selected_ones_data();
    void bar_totals_all_lines_or_the_selected_ones();
    void bar_follows_typing();
    void screen_readers_find_the_text_area_and_the_bar();
    void sum_is_exact_at_every_setting_data();
    void sum_is_exact_at_every_setting();
    void copy_total_data();
    void copy_total();
    void copy_total_is_disabled_without_a_figure();
    void copy_table_data();
    void copy_table();
    void capital_amount_of_a_selection_is_of_its_total();
    void auto_copy_drops_the_separators_on_request();
    void hidden_bar_is_saved_and_stays_hidden();
    void pasted_lines_are_calculated();
    void pasted_lines_whose_results_shrink();
    void pasted_amounts_stand_and_count();
    void pasted_amount_at_the_cursor_stands();
    void typed_parentheses_are_a_calculation();

private:
    TextArea* area() const { return CalculatorAppTestAccess::text_area(*app); }
    QString bar_text() const { return CalculatorAppTestAccess::totals_bar(*app)->text(); }
    QAction* action(MenuCommand command) const { return CalculatorAppTestAccess::menu(*app).action(command); }
    void start_app()
    {
        cleanup();
        root = std::make_unique<QWidget>();
        app = std::make_unique<CalculatorApp>(root.get(), AppServices{});
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        area()->setFocus();
    }
    void set_text(const QString& text)
    {
        area()->setPlainText(text);
        QTextCursor c = area()->textCursor();
        c.movePosition(QTextCursor::End);
        area()->setTextCursor(c);
    }
    void select_lines(int first_line, int first_column, int last_line, int last_column)
    {
        QTextDocument* document = area()->document();
        QTextCursor c = area()->textCursor();
        c.setPosition(document->findBlockByNumber(first_line).position() + first_column);
        c.setPosition(document->findBlockByNumber(last_line).position() + last_column, QTextCursor::KeepAnchor);
        area()->setTextCursor(c);
    }
    QString settings_path() const { return QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini")); }
    void write_settings(const QByteArray& bytes)
    {
        QFile file(settings_path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The file once the writes the last option change asked for are done.
    QByteArray read_settings() const
    {
        CalculatorAppTestAccess::finish_settings_writes(*app);
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir home_;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
};

void TstTotals::initTestCase()
{
    QVERIFY(home_.isValid());
    quillix::testing::use_home_folder(home_.path());
}

void TstTotals::init()
{
    cleanup();
    QFile::remove(settings_path());
    QFile::remove(settings_path() + QStringLiteral(".recovery"));
    start_app();
    QGuiApplication::clipboard()->clear();
}

void TstTotals::cleanup()
{
    quillix::testing::fail_on_open_modal_widget();
    app.reset();
    root.reset();
}

// A day's invoices as pasted from a spreadsheet, a note and a calculation.
const QString INVOICES = QStringLiteral("1,234.50\n2,000\n345.67\nnote\n1+2=3");

void TstTotals::bar_totals_all_lines_or_the_selected_ones_data()
{
    QTest::addColumn<QList<int>>("selection");  // first line, column, last line, column; empty: none
    QTest::addColumn<QString>("expected");

    QTest::newRow("no selection: every line")
        << QList<int>{} << QStringLiteral("全部　合计 3,583.17　计数 4　平均 895.7925");
    QTest::newRow("three whole lines") << QList<int>{0, 0, 2, 6}
                                       << QStringLiteral("选中 3 行　合计 3,580.17　计数 3　平均 1,193.39");
    QTest::newRow("up to the start of a line leaves it out")
        << QList<int>{1, 0, 3, 0} << QStringLiteral("选中 2 行　合计 2,345.67　计数 2　平均 1,172.835");
    QTest::newRow("selected backwards") << QList<int>{4, 5, 3, 2}
                                        << QStringLiteral("选中 2 行　合计 3　计数 1　平均 3");
    QTest::newRow("within one line: every line")
        << QList<int>{0, 1, 0, 4} << QStringLiteral("全部　合计 3,583.17　计数 4　平均 895.7925");
}

void TstTotals::bar_totals_all_lines_or_the_selected_ones()
{
    QFETCH(QList<int>, selection);
    QFETCH(QString, expected);
    set_text(INVOICES);
    if (!selection.isEmpty())
        select_lines(selection[0], selection[1], selection[2], selection[3]);
    QTRY_COMPARE(bar_text(), expected);
    QCOMPARE(area()->toPlainText(), INVOICES);  // counting writes nothing
}

void TstTotals::bar_follows_typing()
{
    set_text(QStringLiteral("100\n1+2=4"));
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 100　计数 1　平均 100　1 行结果已过期"));
    QTest::keyClick(area(), Qt::Key_Return);
    QTest::keyClicks(area(), QStringLiteral("12+3"));
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 115　计数 2　平均 57.5　1 行结果已过期"));
    QTest::keyClick(area(), Qt::Key_Backspace);  // «12+» cannot be worked out: its result goes stale
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 100　计数 1　平均 100　2 行结果已过期"));
    QTest::keyClick(area(), Qt::Key_1);
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 113　计数 2　平均 56.5　1 行结果已过期"));
}

// The bar draws its text from images: a screen reader learns it only from
// the bar's accessible value. (The announcement of a change needs an active
// screen reader, which the offscreen platform cannot have.)
void TstTotals::screen_readers_find_the_text_area_and_the_bar()
{
    TotalsBar* bar = CalculatorAppTestAccess::totals_bar(*app);

    QAccessibleInterface* text_area = QAccessible::queryAccessibleInterface(area());
    QVERIFY(text_area);
    QCOMPARE(text_area->text(QAccessible::Name), QStringLiteral("计算区"));
    QAccessibleInterface* totals = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(totals);
    QCOMPARE(totals->role(), QAccessible::StatusBar);
    QCOMPARE(totals->text(QAccessible::Name), QStringLiteral("合计栏"));

    QTest::keyClicks(area(), QStringLiteral("1200+34"));
    const QString expected = QStringLiteral("全部　合计 1,234　计数 1　平均 1,234");
    QTRY_COMPARE(bar_text(), expected);
    QCOMPARE(totals->text(QAccessible::Value), expected);
}

void TstTotals::sum_is_exact_at_every_setting_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString tenths = QStringLiteral("0.1\n0.2");
    QTest::newRow("unlimited places") << QByteArray() << tenths << QStringLiteral("全部　合计 0.3　计数 2　平均 0.15");
    QTest::newRow("two places") << QByteArray("decimal_places = 2\n") << tenths
                                << QStringLiteral("全部　合计 0.30　计数 2　平均 0.15");
    QTest::newRow("no places, halves away from zero")
        << QByteArray("decimal_places = 0\n") << tenths << QStringLiteral("全部　合计 0　计数 2　平均 0");
    QTest::newRow("one place, average rounded up") << QByteArray("decimal_places = 1\nround_mode = ceil\n")
                                                   << tenths << QStringLiteral("全部　合计 0.3　计数 2　平均 0.2");
    QTest::newRow("integers beyond 2^53 stay exact")
        << QByteArray("use_thousands_separator = off\n") << QStringLiteral("9007199254740993\n1")
        << QStringLiteral("全部　合计 9007199254740994　计数 2　平均 4503599627370497");
}

void TstTotals::sum_is_exact_at_every_setting()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    write_settings("[Settings]\n" + settings);
    start_app();
    set_text(text);
    QTRY_COMPARE(bar_text(), expected);
}

void TstTotals::copy_total_data()
{
    QTest::addColumn<bool>("without_separators");
    QTest::addColumn<QString>("copied");

    QTest::newRow("as the bar shows it") << false << QStringLiteral("3,580.17");
    QTest::newRow("without separators") << true << QStringLiteral("3580.17");
}

void TstTotals::copy_total()
{
    QFETCH(bool, without_separators);
    QFETCH(QString, copied);
    set_text(INVOICES);
    select_lines(0, 0, 2, 6);
    if (without_separators) {
        action(MenuCommand::ToggleCopyWithoutSeparators)->trigger();
        QVERIFY(read_settings().contains("copy_without_separators = True"));
    }
    app->show_context_menu(root->mapToGlobal(QPoint(10, 10)));
    QVERIFY(action(MenuCommand::CopyTotal)->isEnabled());
    CalculatorAppTestAccess::menu(*app).menu()->hide();
    action(MenuCommand::CopyTotal)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(area()->toPlainText(), INVOICES);  // the text keeps its commas
}

// Offered while the lines are not judged yet, as the menu does not wait for
// them; once they are, only where a line counts.
void TstTotals::copy_total_is_disabled_without_a_figure()
{
    set_text(QStringLiteral("note\n1+2=4"));
    QTRY_VERIFY(!app->has_pending_totals());
    app->show_context_menu(root->mapToGlobal(QPoint(10, 10)));
    QVERIFY(!action(MenuCommand::CopyTotal)->isEnabled());
    CalculatorAppTestAccess::menu(*app).menu()->hide();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    app->copy_total();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void TstTotals::copy_table_data()
{
    QTest::addColumn<QList<int>>("selection");  // first line, column, last line, column; empty: none
    QTest::addColumn<bool>("without_separators");
    QTest::addColumn<QString>("copied");

    QTest::newRow("no selection: every line")
        << QList<int>{} << false
        << QStringLiteral("1,234.50\n2,000\n345.67\nnote\n1+2\t3\n5×5\t26\t已过期\n合计\t3,583.17\n");
    QTest::newRow("the selected lines") << QList<int>{1, 2, 4, 1} << false
                                        << QStringLiteral("2,000\n345.67\nnote\n1+2\t3\n合计\t2,348.67\n");
    QTest::newRow("without separators")
        << QList<int>{} << true
        << QStringLiteral("1234.50\n2000\n345.67\nnote\n1+2\t3\n5×5\t26\t已过期\n合计\t3583.17\n");
}

// The lines go out as the bar totals them, brought up to date first; the
// text keeps its commas.
void TstTotals::copy_table()
{
    QFETCH(QList<int>, selection);
    QFETCH(bool, without_separators);
    QFETCH(QString, copied);
    const QString sheet = INVOICES + QStringLiteral("\n5×5=26");
    set_text(sheet);
    if (!selection.isEmpty())
        select_lines(selection[0], selection[1], selection[2], selection[3]);
    if (without_separators)
        action(MenuCommand::ToggleCopyWithoutSeparators)->trigger();
    action(MenuCommand::CopyTable)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(area()->toPlainText(), sheet);
}

void TstTotals::capital_amount_of_a_selection_is_of_its_total()
{
    set_text(INVOICES);
    select_lines(0, 0, 2, 6);
    app->show_context_menu(root->mapToGlobal(QPoint(10, 10)));
    QVERIFY(action(MenuCommand::CopyCapitalAmount)->isEnabled());
    CalculatorAppTestAccess::menu(*app).menu()->hide();
    app->copy_capital_amount();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("叁仟伍佰捌拾元零壹角柒分"));

    // Within one line it is the result at the cursor, as ever.
    select_lines(4, 5, 4, 5);
    app->copy_capital_amount();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("叁元整"));
}

void TstTotals::auto_copy_drops_the_separators_on_request()
{
    QTest::keyClicks(area(), QStringLiteral("1234+1"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1,235"));
    action(MenuCommand::ToggleCopyWithoutSeparators)->trigger();
    QTest::keyClick(area(), Qt::Key_0);
    QCOMPARE(area()->toPlainText(), QStringLiteral("1,234+10=1,244"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1244"));
}

void TstTotals::hidden_bar_is_saved_and_stays_hidden()
{
    TotalsBar* bar = CalculatorAppTestAccess::totals_bar(*app);
    QVERIFY(bar->isVisible());
    action(MenuCommand::ToggleShowTotals)->trigger();
    QVERIFY(!bar->isVisible());
    QVERIFY(read_settings().contains("show_totals = False"));

    start_app();
    QVERIFY(!CalculatorAppTestAccess::totals_bar(*app)->isVisible());
    set_text(QStringLiteral("5\n7"));
    action(MenuCommand::ToggleShowTotals)->trigger();
    QVERIFY(CalculatorAppTestAccess::totals_bar(*app)->isVisible());
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 12　计数 2　平均 6"));
}

// Five hundred lines: sums get their results and stale chains are put right,
// lines with a number alone or with words stay as they were; the clipboard
// keeps what was pasted, and one undo takes it all back.
void TstTotals::pasted_lines_are_calculated()
{
    QStringList pasted;
    QStringList expected;
    for (int i = 0; i < 500; ++i) {
        switch (i % 5) {
        case 0:
            pasted << QStringLiteral("1,234.50");
            expected << pasted.last();
            break;
        case 1:
            pasted << QStringLiteral("%1+1").arg(i);
            expected << QStringLiteral("%1+1=%2").arg(i).arg(i + 1);
            break;
        case 2:
            pasted << QStringLiteral("note %1").arg(i);
            expected << pasted.last();
            break;
        case 3:
            pasted << QStringLiteral("%1×2=0").arg(i);
            expected << QStringLiteral("%1×2=%2").arg(i).arg(i * 2);
            break;
        default:
            pasted << QString();
            expected << QString();
        }
    }
    const QString clipboard = pasted.join(u'\n');
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY(!app->has_pending_recalculation());
    QCOMPARE(area()->toPlainText(), expected.join(u'\n'));
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 198,500　计数 300　100 行未计入　平均 661.6667"));

    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area()->toPlainText(), QString());
}

// A column pasted from an invoice list or a bank statement counts every
// amount as the amount it stands for, leaves the amounts as they stand, and
// tells which lines with digits it could not read, for a selection too.
void TstTotals::pasted_amounts_stand_and_count()
{
    const QString column = QStringLiteral("¥1,234.50\n(345.67)\n3.5万\n1.234,50\n办公用品 3 12.50\n合计\n1+2");
    QGuiApplication::clipboard()->setText(column);
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY(!app->has_pending_recalculation());
    QCOMPARE(area()->toPlainText(), QString(column).replace(QStringLiteral("1+2"), QStringLiteral("1+2=3")));
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 35,891.83　计数 4　2 行未计入　平均 8,972.9575"));
    const TotalsBar* bar = CalculatorAppTestAccess::totals_bar(*app);
    QCOMPARE(bar->toolTip(), QStringLiteral("未计入：第 4、5 行"));

    select_lines(2, 0, 4, 3);
    QTRY_COMPARE(bar_text(), QStringLiteral("选中 3 行　合计 35,000　计数 1　2 行未计入　平均 35,000"));
    select_lines(0, 0, 2, 3);
    QTRY_COMPARE(bar_text(), QStringLiteral("选中 3 行　合计 35,888.83　计数 3　平均 11,962.9433"));
    QCOMPARE(bar->toolTip(), QString());
}

// The release of Ctrl+V runs the pass of the cursor's line, the last one
// pasted; an amount alone there keeps its meaning all the same.
void TstTotals::pasted_amount_at_the_cursor_stands()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("1+2\n(345.67)"));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY(!app->has_pending_recalculation());
    QCOMPARE(area()->toPlainText(), QStringLiteral("1+2=3\n(345.67)"));
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 -342.67　计数 2　平均 -171.335"));
    QGuiApplication::clipboard()->setText(QStringLiteral("\n2+3"));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area()->toPlainText(), QStringLiteral("1+2=3\n(345.67)\n2+3=5"));
    // A plain number there is calculated as it always was: its result is
    // the amount it stands for.
    QGuiApplication::clipboard()->setText(QStringLiteral("\n1,234.50"));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area()->toPlainText(), QStringLiteral("1+2=3\n(345.67)\n2+3=5\n1,234.50=1,234.5"));
}

// Typed, accounting parentheses are the evaluator's: a calculation.
void TstTotals::typed_parentheses_are_a_calculation()
{
    QTest::keyClicks(area(), QStringLiteral("(345.67)"));
    QCOMPARE(area()->toPlainText(), QStringLiteral("(345.67)=345.67"));
    QTRY_COMPARE(bar_text(), QStringLiteral("全部　合计 345.67　计数 1　平均 345.67"));
}

// Recomputing a pasted line's wrong result can make it shorter: the lines
// left for idle time are still found, not looked for past the text's end.
void TstTotals::pasted_lines_whose_results_shrink()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("out of range")));
    QGuiApplication::clipboard()->setText(QStringLiteral("1+1=22222\n2+2=44444\n3+3"));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY(!app->has_pending_recalculation());
    QCOMPARE(area()->toPlainText(), QStringLiteral("1+1=2\n2+2=4\n3+3=6"));
}

QTEST_MAIN(TstTotals)
#include "tst_totals.moc"
