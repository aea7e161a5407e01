// One pass of the line processor: which segment is evaluated, where its
// result goes, how the chain behind it follows, and where the cursor ends.

#include "live/key_rules.h"
#include "live/line_edits.h"
#include "live/line_pass.h"
#include "live/stale_results.h"

#include <QtTest>

using namespace quillix;

namespace {

// The second field of LinePassOptions is auto_copy_result, on here, so the rows can check what the
// pass copies. places defaults to −1 and mode to Round.
LinePassOptions options(bool separators, int places = -1, RoundMode mode = RoundMode::Round)
{
    return LinePassOptions{ResultFormat{places, mode, separators}, true};
}

}  // namespace

// Checks run_line_pass and its helpers: the key filter, selection mapping and line_edits.
class TstLinePass : public QObject {
    Q_OBJECT

private slots:
    void pass_data();
    void pass();
    void auto_copy_off_leaves_clipboard_alone();
    void copy_renders_from_the_clipboard_value_data();
    void copy_renders_from_the_clipboard_value();
    void options_reach_every_result_of_the_chain();
    void second_pass_changes_nothing_data();
    void second_pass_changes_nothing();
    void cursor_never_splits_a_surrogate_pair();
    void fresh_results_are_the_results_written_data();
    void fresh_results_are_the_results_written();
    void long_chain_is_recomputed_whole();
    void key_release_filter_data();
    void key_release_filter();
    void selection_end_follows_its_characters_data();
    void selection_end_follows_its_characters();
    void rewrite_touches_only_what_differs_data();
    void rewrite_touches_only_what_differs();
};

// The cursor is an index in UTF-16 units. expect_clip is compared through isNull, so a null string
// means nothing is copied, while an empty but non-null string would expect an empty copy.
void TstLinePass::pass_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<QString>("expect_line");
    QTest::addColumn<int>("expect_cursor");
    QTest::addColumn<QString>("expect_clip");  // null: nothing copied

    // A default-built QString is null, unlike "" in a row.
    const QString none;
    // writing at the end
    QTest::newRow("first digit appends its result") << "1" << 1 << false << "1=1" << 1 << "1";
    QTest::newRow("incomplete segment changes nothing") << "1+=1" << 2 << false << "1+=1" << 2 << none;
    QTest::newRow("completed segment replaces the old result") << "1+2=1" << 3 << false << "1+2=3" << 3 << "3";
    QTest::newRow("operator behind a result starts a segment") << "1+2=3+" << 6 << false << "1+2=3+" << 6 << none;
    QTest::newRow("carried result gets its own result") << "1+2=3+4" << 7 << false << "1+2=3+4=7" << 7 << "7";
    // edits recompute the chain
    QTest::newRow("edit of the first number recomputes the chain")
        << "10+2=3+4=7+5=12" << 2 << false << "10+2=12+4=16+5=21" << 2 << "12";
    // With the cursor inside the old result 39, the result is recomputed as 3. The cursor, at 6,
    // is clamped to the shorter line's end, 5.
    QTest::newRow("digit typed into a result is overwritten") << "1+2=39" << 6 << false << "1+2=3" << 5 << "3";
    QTest::newRow("typed equals after an equals gives nothing") << "5×3==15" << 4 << false << "5×3==15" << 4 << none;
    // The cursor sits at the start of +34, the segment a typed = split off from 12. It is
    // evaluated alone, giving 34, which replaces 46.
    QTest::newRow("typed equals splits a segment") << "12=+34=46" << 3 << false << "12=+34=34" << 3 << "34";
    // The written 25 is 1+20 with the tail +4 evaluated whole, while the clipboard gets the
    // segment's own 21. fresh_results for this case is empty.
    QTest::newRow("tail without equals is evaluated whole") << "1+20=3+4" << 4 << false << "1+20=25" << 4 << "21";
    QTest::newRow("empty line") << "" << 0 << true << "" << 0 << none;
    // With the cursor at 0, the segment ending at the next equals sign, 2×3, is evaluated.
    QTest::newRow("cursor before an equals uses the segment ending there")
        << "2×3=0" << 0 << false << "2×3=6" << 0 << "6";
    QTest::newRow("result of a failing segment can be edited freely") << "1+=5" << 4 << false << "1+=5" << 4 << none;
    QTest::newRow("equals with nothing behind") << "1+2=3=" << 6 << false << "1+2=3=" << 6 << none;
    QTest::newRow("deleted result leaves the equals alone") << "1+2=" << 4 << false << "1+2=" << 4 << none;
    QTest::newRow("deleted equals appends the result again") << "1+2" << 3 << false << "1+2=3" << 3 << "3";
    // With the operator gone, 34 reads as the old result and becomes 3. The next segment is now
    // just that result, so its result is 3 too.
    QTest::newRow("deleted operator behind a result") << "1+2=34=7" << 5 << false << "1+2=3=3" << 5 << "3";
    // The cascade halts at 6×, which yields nothing, so =6+1=7 behind it is left untouched.
    QTest::newRow("failing segment stops the cascade") << "1+5=3×=6+1=7" << 3 << false << "1+5=6×=6+1=7" << 3 << "6";
    QTest::newRow("segment in front of a typed equals gets a result")
        << "12=+34=34" << 1 << false << "12=12+34=46" << 1 << "12";
    // The cursor keeps its column, 6, not its characters. Before, it stood in front of +. After
    // the result shrinks, it stands in front of 4.
    QTest::newRow("rewritten result keeps the cursor column") << "1+2=39+4=7" << 6 << false << "1+2=3+4=7" << 6 << "3";
    QTest::newRow("exponent result is rewritten whole")
        << "0.0015÷200=5e-06" << 6 << false << "0.0015÷200=7.5e-06" << 6 << "7.5e-06";
    QTest::newRow("line after a return") << "+34=46" << 0 << false << "+34=34" << 0 << "34";
    QTest::newRow("infinite result is carried like any other")
        << "1e308×10=inf+1" << 14 << false << "1e308×10=inf+1=inf" << 14 << "inf";
    // inf followed by more letters is read whole as an old result and replaced.
    QTest::newRow("text glued to a result by an older pass goes with it")
        << "1e308+1e308=infinf" << 0 << false << "1e308+1e308=inf" << 0 << "inf";
    // grouping runs first
    QTest::newRow("fourth digit groups the number and its result")
        << "1234=123" << 4 << true << "1,234=1,234" << 5 << "1,234";
    QTest::newRow("fifth digit regroups") << "1,2345=1,234" << 6 << true << "12,345=12,345" << 6 << "12,345";
    QTest::newRow("deleted digit regroups behind the cursor") << "12,45" << 3 << true << "1,245=1,245" << 3 << "1,245";
    QTest::newRow("deleted comma comes back") << "1234" << 1 << true << "1,234=1,234" << 1 << "1,234";
    QTest::newRow("typed comma vanishes") << "12," << 3 << true << "12=12" << 2 << "12";
    // The dropped zero lay in front of the cursor, but the column stays 2, which now falls before
    // the result.
    QTest::newRow("leading zeros dropped in front of the cursor move it into the result")
        << "00=0" << 2 << true << "0=0" << 2 << "0";
    // The comma is removed like a group mark, leaving max(1 2), which yields nothing. The cursor
    // moves back one for the removed comma.
    QTest::newRow("comma of an argument list is dropped") << "max(1, 2)" << 9 << true << "max(1 2)" << 8 << none;
    // 13％ added to 1000 is 13 percent of it, giving 1,130. The full-width ％ is used, and the
    // cursor gains one for the comma.
    QTest::newRow("a percentage added to the sum") << "1000+13％" << 8 << true << "1,000+13％=1,130" << 9 << "1,130";
    // The chain carries on: 1,130 plus 5 percent gives 1,186.5. Editing 13 to 12 in the next row
    // recomputes 1,120 and then 1,176.
    QTest::newRow("a percentage carried on in a chain")
        << "1000+13％=1,130+5％" << 17 << true << "1,000+13％=1,130+5％=1,186.5" << 18 << "1,186.5";
    QTest::newRow("a chain recomputed from an edited percentage")
        << "1,000+12％=1,130+5％=1,186.5" << 8 << true << "1,000+12％=1,120+5％=1,176" << 8 << "1,120";
}

void TstLinePass::pass()
{
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(bool, separators);
    QFETCH(QString, expect_line);
    QFETCH(int, expect_cursor);
    QFETCH(QString, expect_clip);

    const LinePassResult result = run_line_pass(line, cursor, options(separators));
    QCOMPARE(result.line, expect_line);
    QCOMPARE(result.cursor, expect_cursor);
    // Only compares the copy when one was made. The presence itself must match whether expect_clip
    // is null.
    QCOMPARE(result.clipboard.has_value(), !expect_clip.isNull());
    if (result.clipboard)
        QCOMPARE(*result.clipboard, expect_clip);
}

// With auto copy off, the line still gets its result but nothing is copied.
void TstLinePass::auto_copy_off_leaves_clipboard_alone()
{
    LinePassOptions opts = options(false);
    opts.auto_copy_result = false;
    const LinePassResult result = run_line_pass(QStringLiteral("1+2"), 3, opts);
    QCOMPARE(result.line, QStringLiteral("1+2=3"));
    QVERIFY(!result.clipboard);
}

void TstLinePass::copy_renders_from_the_clipboard_value_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expect_line");
    QTest::addColumn<QString>("expect_clip");
    QTest::newRow("new result at the end") << "1234*1000" << 9 << "1,234*1,000=1,234,000" << "1234000";
    QTest::newRow("cursor in a result recomputes it") << "1000+1000=5" << 11 << "1,000+1,000=2,000" << "2000";
    // The result 1 becomes 1,200, and the later result, whose segment is only that result, follows
    // it to 1,200.
    QTest::newRow("result in front of later results") << "600*2=1=3" << 5 << "600*2=1,200=1,200" << "1200";
    QTest::newRow("negative result") << "1-2000" << 6 << "1-2,000=-1,999" << "-1999";
}

// A copy without separators is the value the pass copies rendered once more
// without them; the line keeps its own format.
void TstLinePass::copy_renders_from_the_clipboard_value()
{
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(QString, expect_line);
    QFETCH(QString, expect_clip);

    // The line keeps its separators, while clipboard_value rendered without them gives the plain
    // copy text.
    const LinePassResult result = run_line_pass(line, cursor, options(true));
    QCOMPARE(result.line, expect_line);
    QVERIFY(result.clipboard_value);
    QCOMPARE(format_result(*result.clipboard_value, ResultFormat{-1, RoundMode::Round, false}), expect_clip);
}

void TstLinePass::options_reach_every_result_of_the_chain()
{
    // At zero places, 10÷4 is written as 3. The following segment is written at zero places too,
    // so the options apply to results the chain rewrites, not only the first.
    const LinePassResult result = run_line_pass(QStringLiteral("10÷4=0+1000=0"), 4, options(true, 0, RoundMode::Round));
    QCOMPARE(result.line, QStringLiteral("10÷4=3+1,000=1,003"));
}

void TstLinePass::second_pass_changes_nothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("places");
    // The mode is kept as an int column and turned back with RoundMode(mode) when used.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("written");

    const int round = int(RoundMode::Round);
    QTest::newRow("an overflow") << "1e308+1e308" << 0 << -1 << round << "1e308+1e308=inf";
    QTest::newRow("an overflow below zero") << "-1e308-1e308" << 0 << 2 << round << "-1e308-1e308=-inf";
    QTest::newRow("an overflow at no places") << "1.5×10××308×2" << 13 << 0 << round << "1.5×10××308×2=inf";
    QTest::newRow("infinity less infinity")
        << "1.0×10××308×10-1.0×10××308×10" << 0 << -1 << round << "1.0×10××308×10-1.0×10××308×10=nan";
    QTest::newRow("a chain through inf and nan")
        << "1e308×10=0-1e308×10=0+1=0" << 0 << -1 << round << "1e308×10=inf-1e308×10=nan+1=nan";
    QTest::newRow("a pasted nan line, cursor at its end") << "inf-inf=nan" << 11 << -1 << round << "inf-inf=nan";
    QTest::newRow("inf with the cursor behind it") << "1e308×10=inf" << 12 << 2 << round << "1e308×10=inf";
    QTest::newRow("an exponent result") << "0.001÷200" << 9 << -1 << round << "0.001÷200=5e-06";
    QTest::newRow("an exponent result with the cursor behind it")
        << "0.001÷200=5e-06" << 15 << -1 << round << "0.001÷200=5e-06";
    QTest::newRow("an exponent typed into the expression") << "1e9308+1e308" << 2 << -1 << round << "1e9308+1e308=inf";
    // With the cursor at 0, e glued behind = is read as part of the old result and replaced by 3.
    // With the cursor at the end, in the next row, e+1 is evaluated as a new segment instead.
    QTest::newRow("a result written where an exponent begins") << "1+2=e+1" << 0 << -1 << round << "1+2=3";
    QTest::newRow("e typed behind a result's sign is no result")
        << "1+2=e+1" << 7 << -1 << round << "1+2=e+1=3.7182818285";
    // −0.001 at two places gives 0.00 under Round and Ceil, never −0.00, which figure_data rows
    // judge Stale. Floor gives −0.01.
    QTest::newRow("a small negative value at two places") << "0-0.001" << 7 << 2 << round << "0-0.001=0.00";
    QTest::newRow("a small negative value at two places, floor")
        << "0-0.001" << 7 << 2 << int(RoundMode::Floor) << "0-0.001=-0.01";
    QTest::newRow("a small negative value at two places, ceil")
        << "0-0.001" << 7 << 2 << int(RoundMode::Ceil) << "0-0.001=0.00";
}

// A line a pass wrote reads back as itself, with separators on and off:
// every result it wrote is taken for the result, never for more expression.
void TstLinePass::second_pass_changes_nothing()
{
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(int, places);
    QFETCH(int, mode);
    QFETCH(QString, written);

    for (const bool separators : {false, true}) {
        const LinePassOptions opts = options(separators, places, RoundMode(mode));
        const LinePassResult first = run_line_pass(line, cursor, opts);
        QCOMPARE(first.line, written);
        // The second pass gets the first pass's line and cursor, and must leave both unchanged.
        const LinePassResult second = run_line_pass(first.line, first.cursor, opts);
        QCOMPARE(second.line, first.line);
        QCOMPARE(second.cursor, first.cursor);
    }
}

void TstLinePass::cursor_never_splits_a_surrogate_pair()
{
    // U+1D7D9 MATHEMATICAL DOUBLE-STRUCK DIGIT ONE is a digit of two UTF-16
    // units; the grouping writes it as the ASCII "1".
    const QString line = QString::fromUtf16(u"\U0001D7D9234");
    // Cursor 2 is behind the two-unit digit. After the digit is written as one unit, the cursor
    // becomes 1.
    const LinePassResult grouped = run_line_pass(line, 2, options(true));
    QCOMPARE(grouped.line, QStringLiteral("1,234=1,234"));
    QCOMPARE(grouped.cursor, 1);  // behind the "1" that took the pair's place

    const QString emoji = QString::fromUtf16(u"1+2=3\U0001F600");
    // In 1+2=3😀, index 6 falls between the emoji's two halves. The cursor must never land on the
    // low half.
    const LinePassResult clamped = run_line_pass(emoji, 6, options(false));
    QVERIFY(!clamped.line.at(clamped.cursor).isLowSurrogate());

    // A result rewritten shorter can leave the cursor's column inside the
    // pair behind it: between the two digits of «𝟙𝟙» before, in the middle
    // of the emoji after.
    const QString rewritten = QString::fromUtf16(u"1+2=\U0001D7D9\U0001D7D9\U0001F600");
    // The two double-struck digits read as the old result and become 3. Keeping column 6 would
    // split the emoji now at 5–6, so the cursor moves to 5.
    const LinePassResult after = run_line_pass(rewritten, 6, options(false));
    QCOMPARE(after.line, emoji);
    QCOMPARE(after.cursor, 5);
}

void TstLinePass::fresh_results_are_the_results_written_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expect_line");
    // Each entry is the index of the = in front of a result the pass wrote. 1+2=3 gives 3, and
    // 10+2=12+4=16 gives 4 and 9.
    QTest::addColumn<QList<qsizetype>>("fresh");

    QTest::newRow("a result appended") << "1+2" << 3 << "1+2=3" << QList<qsizetype>{3};
    QTest::newRow("a chain recomputed") << "10+2=3+4=7" << 2 << "10+2=12+4=16" << QList<qsizetype>{4, 9};
    QTest::newRow("a result recomputed from the cursor in it") << "1+2=39" << 6 << "1+2=3" << QList<qsizetype>{3};
    QTest::newRow("the chain stops at a segment without a result")
        << "1+5=6×=6+1=7" << 3 << "1+5=6×=6+1=7" << QList<qsizetype>{3};
    QTest::newRow("a tail's value is no result of the segment in front")
        << "1+20=3+4" << 4 << "1+20=25" << QList<qsizetype>{};
    QTest::newRow("no result") << "1+" << 2 << "1+" << QList<qsizetype>{};
}

// What a pass says it wrote fresh is exactly what the full check finds fresh
// there, so the colouring may skip evaluating those results again.
void TstLinePass::fresh_results_are_the_results_written()
{
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(QString, expect_line);
    QFETCH(QList<qsizetype>, fresh);
    const LinePassResult pass = run_line_pass(line, cursor, options(false));
    QCOMPARE(pass.line, expect_line);
    // fresh_results is copied into a QList so it can be compared with the column.
    QCOMPARE(QList<qsizetype>(pass.fresh_results.begin(), pass.fresh_results.end()), fresh);
    const ResultFormat format{-1, RoundMode::Round, false};
    // Separate allowances keep one check's work from counting against the other.
    WorkAllowance full;
    WorkAllowance skipping;
    const std::vector<StaleResult> checked = find_stale_results(pass.line, format, full);
    // Passing fresh_results lets the check skip those results. It must still report the same stale
    // results at the same starts as the full check.
    const std::vector<StaleResult> skipped = find_stale_results(pass.line, format, skipping, pass.fresh_results);
    QCOMPARE(skipped.size(), checked.size());
    for (std::size_t i = 0; i < checked.size(); ++i)
        QCOMPARE(skipped[i].start, checked[i].start);
}

void TstLinePass::long_chain_is_recomputed_whole()
{
    QString line = QStringLiteral("1");
    QString expected = QStringLiteral("2");
    // Builds 49 pieces of =0+1 behind a first number changed from 1 to 2, then a final =0. Every
    // one of the 50 results must be rewritten: 2=2+1=3+1…=50+1=51.
    for (int i = 2; i <= 50; ++i) {
        line += QStringLiteral("=0+1");
        expected += QStringLiteral("=%1+1").arg(i);
    }
    expected += QStringLiteral("=51");
    const LinePassResult result =
        run_line_pass(QStringLiteral("2") + line.mid(1) + QStringLiteral("=0"), 1, options(false));
    QCOMPARE(result.line, expected);
}

// Arrow, paging, Home/End, modifier and Caps Lock keys do not run a pass. Every other key tested
// does.
void TstLinePass::key_release_filter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("runs_pass");
    QTest::newRow("Left") << int(Qt::Key_Left) << false;
    QTest::newRow("Right") << int(Qt::Key_Right) << false;
    QTest::newRow("Up") << int(Qt::Key_Up) << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << false;
    QTest::newRow("Shift") << int(Qt::Key_Shift) << false;
    QTest::newRow("Control") << int(Qt::Key_Control) << false;
    QTest::newRow("Alt") << int(Qt::Key_Alt) << false;
    QTest::newRow("AltGr") << int(Qt::Key_AltGr) << false;
    QTest::newRow("Caps Lock") << int(Qt::Key_CapsLock) << false;
    QTest::newRow("Home") << int(Qt::Key_Home) << false;
    QTest::newRow("End") << int(Qt::Key_End) << false;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << false;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << false;
    QTest::newRow("1") << int(Qt::Key_1) << true;
    QTest::newRow("plus") << int(Qt::Key_Plus) << true;
    QTest::newRow("BackSpace") << int(Qt::Key_Backspace) << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("F5") << int(Qt::Key_F5) << true;
    QTest::newRow("c") << int(Qt::Key_C) << true;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << true;
    // A key the keyboard map did not recognise still runs a pass.
    QTest::newRow("a key the keyboard map lacked") << int(Qt::Key_unknown) << true;
}

void TstLinePass::key_release_filter()
{
    QFETCH(int, key);
    QFETCH(bool, runs_pass);
    QCOMPARE(key_release_runs_pass(key), runs_pass);
}

// A column in the old line is mapped into the new line. The end of the line follows appended text
// (3 to 5), the end behind regrouped digits stays behind them (4 to 5), and a column past a
// shorter line is clamped.
void TstLinePass::selection_end_follows_its_characters_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("new_line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("mapped");

    QTest::newRow("start stays") << "1+1"
                                 << "1+1=2" << 0 << 0;
    QTest::newRow("end of the line follows what was appended") << "1+1"
                                                               << "1+1=2" << 3 << 5;
    QTest::newRow("inside the expression stays") << "1+1"
                                                 << "1+1=2" << 2 << 2;
    QTest::newRow("regrouped digits keep the end behind them") << "1234+1"
                                                               << "1,234+1=1,235" << 4 << 5;
    QTest::newRow("a shorter result clamps to the line") << "1+2=39"
                                                         << "1+2=3" << 5 << 5;
}

void TstLinePass::selection_end_follows_its_characters()
{
    QFETCH(QString, line);
    QFETCH(QString, new_line);
    QFETCH(int, column);
    QFETCH(int, mapped);
    QCOMPARE(map_selection_end(line, new_line, column), mapped);
}

// Each edit written as "[removed→inserted]" in place in the old line, so a
// row shows at a glance which characters a rewrite touches.
void TstLinePass::rewrite_touches_only_what_differs_data()
{
    QTest::addColumn<QString>("old_line");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("edits");

    QTest::newRow("equal lines") << "1+2=3"
                                 << "1+2=3"
                                 << "1+2=3";
    QTest::newRow("a result appended") << "1+2"
                                       << "1+2=3"
                                       << "1+2[→=3]";
    QTest::newRow("one result rewritten") << "12+3=14"
                                          << "12+3=15"
                                          << "12+3=1[4→5]";
    QTest::newRow("operands between two results stay") << "1,234.57×3=3,703.5+17=3,720.5"
                                                       << "1,234.57×3=3,703.71+17=3,720.71"
                                                       << "1,234.57×3=3,703.[5→71]+17=3,720.[5→71]";
    QTest::newRow("every result of a long chain") << "10+2=3+4=7+5=12"
                                                  << "10+2=12+4=16+5=21"
                                                  << "10+2=[3→12]+4=[7→16]+5=[12→21]";
    QTest::newRow("a result cut short") << "1+2=39"
                                        << "1+2=3"
                                        << "1+2=3[9→]";
    // Where the count of = differs, one edit covers the whole changed span rather than one edit
    // per result.
    QTest::newRow("the chain's \"=\" differ in number") << "1=2=3"
                                                        << "1=1"
                                                        << "1=[2=3→1]";
    // Grouping and the result change come out as separate insertions, one per comma, with the
    // unchanged digits untouched.
    QTest::newRow("grouping and a result at once") << "1234+1=1235"
                                                   << "1,234+1=1,235"
                                                   << "1[→,]234+1=1[→,]235";
}

void TstLinePass::rewrite_touches_only_what_differs()
{
    QFETCH(QString, old_line);
    QFETCH(QString, line);
    QFETCH(QString, edits);

    // shown renders each edit as [removed→inserted] in the old line's text. rebuilt applies the
    // edits to the old line, which must give the new line exactly, so the edits are both complete
    // and correct.
    QString shown;
    QString rebuilt;
    qsizetype done = 0;
    for (const LineEdit& edit : line_edits(old_line, line)) {
        // Edits must come in order and not overlap: each starts at or after the end of the one
        // before.
        QVERIFY(edit.start >= done);
        const QStringView untouched = QStringView(old_line).mid(done, edit.start - done);
        shown += untouched;
        rebuilt += untouched;
        shown += u'[' + old_line.mid(edit.start, edit.removed) + u'→' + edit.inserted.toString() + u']';
        rebuilt += edit.inserted;
        // start and removed index the old line, so the untouched text resumes past the removed
        // span.
        done = edit.start + edit.removed;
    }
    // Copies the old line's tail after the last edit, or the whole old line when there are none.
    shown += QStringView(old_line).mid(done);
    rebuilt += QStringView(old_line).mid(done);
    QCOMPARE(shown, edits);
    QCOMPARE(rebuilt, line);
}

// Runs the slots under a QCoreApplication. The .moc include is needed because TstLinePass is a
// Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TstLinePass)
#include "tst_line_pass.moc"
