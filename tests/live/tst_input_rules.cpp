// The key filter, the names of Qt's keys, and text committed by an input
// method.

#include "live/input_rules.h"

#include <QtTest>

using namespace quillix;

// Registers the enum so it can serve as a QTest column type.
Q_DECLARE_METATYPE(quillix::KeyPressAction)

class TstInputRules : public QObject {
    Q_OBJECT

private slots:
    void key_press_data();
    void key_press();
    void committed_text_data();
    void committed_text();
    void result_deletion_data();
    void result_deletion();
    void before_last_result_data();
    void before_last_result();
};

void TstInputRules::key_press_data()
{
    // Rows give the key code, the text it carries, whether control is held, restriction and
    // separators, the expected action and the text that action inserts.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<KeyPressAction>("action");
    QTest::addColumn<QString>("inserted");

    // Rows expecting InsertGlyph carry × or ÷ and rows expecting InsertText carry their
    // replacement; Default and Block rows carry none.
    const auto pass = KeyPressAction::Default;
    const auto block = KeyPressAction::Block;
    const auto glyph = KeyPressAction::InsertGlyph;
    const auto type = KeyPressAction::InsertText;
    QTest::newRow("digit passes") << int(Qt::Key_7)
                                  << "7" << false << true << true << pass << "";
    QTest::newRow("comma passes with separators") << int(Qt::Key_Comma)
                                                  << "," << false << true << true << pass << "";
    QTest::newRow("comma blocked without separators") << int(Qt::Key_Comma)
                                                      << "," << false << true << false << block << "";
    QTest::newRow("letter blocked") << int(Qt::Key_A)
                                    << "a" << false << true << true << block << "";
    QTest::newRow("space blocked") << int(Qt::Key_Space)
                                   << " " << false << true << true << block << "";
    QTest::newRow("tab blocked") << int(Qt::Key_Tab)
                                 << "\t" << false << true << true << block << "";
    QTest::newRow("return works") << int(Qt::Key_Return)
                                  << "\r" << false << true << true << pass << "";
    QTest::newRow("backspace works") << int(Qt::Key_Backspace)
                                     << "\b" << false << true << true << pass << "";
    QTest::newRow("page down works") << int(Qt::Key_PageDown)
                                     << "" << false << true << true << pass << "";
    QTest::newRow("key without character passes") << int(Qt::Key_F5)
                                                  << "" << false << true << true << pass << "";
    // With control held, the character decides: \x03 and \x16 pass as shortcuts, \x02 is blocked.
    QTest::newRow("control c works") << int(Qt::Key_C)
                                     << "\x03" << true << true << true << pass << "";
    QTest::newRow("control shift v works") << int(Qt::Key_V)
                                           << "\x16" << true << true << true << pass << "";
    QTest::newRow("control b is judged by its character") << int(Qt::Key_B)
                                                          << "\x02" << true << true << true << block << "";
    QTest::newRow("letter typed without restriction") << int(Qt::Key_A)
                                                      << "a" << false << false << true << pass << "";
    QTest::newRow("star becomes times") << int(Qt::Key_Asterisk)
                                        << "*" << false << true << true << glyph << "×";
    QTest::newRow("slash becomes divide") << int(Qt::Key_Slash)
                                          << "/" << false << true << true << glyph << "÷";
    // The glyph swap holds even with restriction and separators both off.
    QTest::newRow("star becomes times without restriction") << int(Qt::Key_Asterisk)
                                                            << "*" << false << false << false << glyph << "×";
    QTest::newRow("times glyph typed directly") << int(Qt::Key_multiply)
                                                << "×" << false << true << false << pass << "";
    // Under restriction, full-width and CJK punctuation with a plain meaning is replaced by its
    // ASCII form.
    QTest::newRow("ideographic full stop is a point") << int(Qt::Key(0x3002))
                                                      << "。" << false << true << true << type << ".";
    QTest::newRow("full-width full stop is a point") << int(Qt::Key(0xFF0E))
                                                     << "．" << false << true << true << type << ".";
    QTest::newRow("full-width parentheses") << int(Qt::Key(0xFF08))
                                            << "（" << false << true << true << type << "(";
    QTest::newRow("full-width closing parenthesis") << int(Qt::Key(0xFF09))
                                                    << "）" << false << true << true << type << ")";
    QTest::newRow("full-width plus") << int(Qt::Key(0xFF0B))
                                     << "＋" << false << true << true << type << "+";
    QTest::newRow("full-width minus") << int(Qt::Key(0xFF0D))
                                      << "－" << false << true << true << type << "-";
    QTest::newRow("full-width equals") << int(Qt::Key(0xFF1D))
                                       << "＝" << false << true << true << type << "=";
    // 万 and 亿 pass unchanged, but 元 is blocked.
    QTest::newRow("ten thousand passes") << int(Qt::Key(0x4E07)) << "万" << false << true << true << pass << "";
    QTest::newRow("hundred million passes") << int(Qt::Key(0x4EBF)) << "亿" << false << true << true << pass << "";
    QTest::newRow("yuan blocked") << int(Qt::Key(0x5143)) << "元" << false << true << true << block << "";
    QTest::newRow("full-width digit") << int(Qt::Key(0xFF17))
                                      << "７" << false << true << true << type << "7";
    QTest::newRow("full-width star is times") << int(Qt::Key(0xFF0A))
                                              << "＊" << false << true << true << glyph << "×";
    QTest::newRow("full-width slash is divide") << int(Qt::Key(0xFF0F))
                                                << "／" << false << true << true << glyph << "÷";
    QTest::newRow("full-width comma with separators") << int(Qt::Key(0xFF0C))
                                                      << "，" << false << true << true << type << ",";
    QTest::newRow("full-width comma blocked without separators") << int(Qt::Key(0xFF0C))
                                                                 << "，" << false << true << false << block << "";
    QTest::newRow("full-width forms mapped without restriction") << int(Qt::Key(0x3002))
                                                                 << "。" << false << false << true << type << ".";
    // Under restriction x in either case becomes ×; without it, x stays a letter, and control x
    // still cuts.
    QTest::newRow("x is times under restriction") << int(Qt::Key_X)
                                                  << "x" << false << true << true << glyph << "×";
    QTest::newRow("capital X is times under restriction") << int(Qt::Key_X)
                                                          << "X" << false << true << true << glyph << "×";
    QTest::newRow("x is a letter without restriction") << int(Qt::Key_X)
                                                       << "x" << false << false << true << pass << "";
    QTest::newRow("control x still cuts") << int(Qt::Key_X)
                                          << "\x18" << true << true << true << pass << "";
    // Under restriction % turns into the full-width ％; without restriction it passes as typed.
    QTest::newRow("percent is the percentage under restriction") << int(Qt::Key_Percent) << "%" << false << true
                                                                  << true << type << "％";
    QTest::newRow("percent is the remainder without restriction") << int(Qt::Key_Percent) << "%" << false << false
                                                                   << true << pass << "";
    QTest::newRow("full-width percent passes under restriction")
        << int(Qt::Key(0xFF05)) << "％" << false << true << true << pass << "";
    QTest::newRow("full-width percent passes without restriction")
        << int(Qt::Key(0xFF05)) << "％" << false << false << true << pass << "";
    QTest::newRow("other CJK punctuation stays blocked") << int(Qt::Key(0x3001))
                                                         << "、" << false << true << true << block << "";
}

void TstInputRules::key_press()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, control);
    QFETCH(bool, restrict);
    QFETCH(bool, separators);
    QFETCH(KeyPressAction, action);
    QFETCH(QString, inserted);

    // InputOptions takes restriction first, then separators.
    const KeyPressDecision decision = decide_key_press(key, text, control, InputOptions{restrict, separators});
    QCOMPARE(decision.action, action);
    QCOMPARE(decision.text, inserted);
}

void TstInputRules::committed_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<QString>("kept");
    // Under restriction disallowed letters are removed and the rest kept in order.
    QTest::newRow("restricted drops letters") << "1a+b2" << true << "1+2";
    QTest::newRow("glyphs for star and slash") << "6*7/2" << true << "6×7÷2";
    QTest::newRow("unrestricted keeps letters") << "sqrt(2)*pi" << false << "sqrt(2)×pi";
    QTest::newRow("full-width digits are typed as digits") << "１２" << true << "12";
    QTest::newRow("chinese punctuation mode decimal") << "1234。56＋100" << true << "1234.56+100";
    QTest::newRow("chinese punctuation mode parentheses") << "（100＋20）＊3" << true << "(100+20)×3";
    QTest::newRow("x typed as times under restriction") << "1000x0.13" << true << "1000×0.13";
    QTest::newRow("x kept as a letter without restriction") << "exp(1)" << false << "exp(1)";
    QTest::newRow("full-width percent is kept as it is") << "1000＋13％" << true << "1000+13％";
    QTest::newRow("percent is the percentage under restriction") << "200*5%" << true << "200×5％";
    QTest::newRow("percent is the remainder without restriction") << "7%2" << false << "7%2";
    QTest::newRow("ten thousands and hundred millions pass") << "3.5万×12＋1亿" << true << "3.5万×12+1亿";
    // 元 is removed even though the 万 beside it stays.
    QTest::newRow("other characters beside them do not") << "3万元" << true << "3万";
}

void TstInputRules::committed_text()
{
    QFETCH(QString, text);
    QFETCH(bool, restrict);
    QFETCH(QString, kept);
    // Separators are on for every committed-text row.
    QCOMPARE(filter_committed_text(text, InputOptions{restrict, true}), kept);
}

void TstInputRules::result_deletion_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("start");  // -1: the key deletes one character
    QTest::addColumn<int>("length");

    // 5+5=10: Delete in front of the equals sign removes "=10" whole, from column 3 for 3
    // characters.
    QTest::newRow("Delete in front of a result's sign") << "5+5=10" << 3 << true << 3 << 3;
    QTest::newRow("Backspace behind a result's sign") << "5+5=10" << 4 << false << 3 << 3;
    // At column 7 the span is "=-1,000", 7 characters: the sign together with its negative grouped
    // result.
    QTest::newRow("a negative grouped result") << "1-1,001=-1,000+1=-999" << 7 << true << 7 << 7;
    // An equals sign followed by + holds no result, so only one character goes.
    QTest::newRow("Delete in front of a sign without a result") << "5+5=+1" << 3 << true << -1 << 0;
    QTest::newRow("Backspace behind a sign without a result") << "5+5=" << 4 << false << -1 << 0;
    QTest::newRow("Delete inside a result") << "5+5=10" << 4 << true << -1 << 0;
    QTest::newRow("Backspace inside a result") << "5+5=10" << 5 << false << -1 << 0;
    QTest::newRow("Backspace at the start of the line") << "=5" << 0 << false << -1 << 0;
    QTest::newRow("Delete at the end of the line") << "5+5=10" << 6 << true << -1 << 0;
    // Backspace at the line's end removes "=42.00", 6 characters from column 3.
    QTest::newRow("Backspace behind the last result") << "7×6=42.00" << 9 << false << 3 << 6;
    // The trailing + does not stop it: the span is "=3", columns 3 to 5.
    QTest::newRow("Backspace behind the last result, an operator behind it") << "1+2=3+" << 5 << false << 3 << 2;
    QTest::newRow("Backspace behind the last result of a chain") << "1+2=3+4=7" << 9 << false << 7 << 2;
    // "=inf" counts as a result: 4 characters from column 8.
    QTest::newRow("Backspace behind an infinite result") << "1e308×10=inf" << 12 << false << 8 << 4;
    // 3.00 is an earlier result of the chain, so Backspace behind it deletes one character only.
    QTest::newRow("Backspace behind an earlier result") << "1+2=3.00+4=7.00" << 8 << false << -1 << 0;
    // 45 follows a plus sign, not an equals sign, so it is no result.
    QTest::newRow("Backspace behind a number that follows no sign") << "1+2=3+45" << 8 << false << -1 << 0;
}

void TstInputRules::result_deletion()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(bool, forward);
    QFETCH(int, start);
    QFETCH(int, length);
    // The result is an optional pair of start and length.
    const auto piece = quillix::result_deletion(line, column, forward ? DeleteDirection::Forward : DeleteDirection::Backward);
    QCOMPARE(piece.has_value(), start >= 0);
    if (piece) {
        QCOMPARE(int(piece->first), start);
        QCOMPARE(int(piece->second), length);
    }
}

void TstInputRules::before_last_result_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("before");

    // A column just in front of the equals sign that opens the last result counts; one in front of
    // an earlier one does not.
    QTest::newRow("in front of the only result") << "1+2=3" << 3 << true;
    QTest::newRow("in front of the last result of a chain") << "1+2=3+4=7" << 7 << true;
    QTest::newRow("in front of an earlier result") << "1+2=3+4=7" << 3 << false;
    QTest::newRow("inside the expression") << "12+34=46" << 2 << false;
    QTest::newRow("behind the result") << "1+2=3" << 5 << false;
    // A bare equals sign at the end counts even though no result follows it.
    QTest::newRow("in front of a bare equals sign") << "1+2=" << 3 << true;
    QTest::newRow("line without equals sign") << "1+2" << 3 << false;
    QTest::newRow("empty line") << "" << 0 << false;
}

void TstInputRules::before_last_result()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(bool, before);
    QCOMPARE(is_before_last_result(line, column), before);
}

QTEST_GUILESS_MAIN(TstInputRules)
#include "tst_input_rules.moc"
