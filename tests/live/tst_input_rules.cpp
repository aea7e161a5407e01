// The key filter, the names of Qt's keys, and text committed by an input
// method.

#include "live/input_rules.h"

#include <QtTest>

using namespace quillix;

Q_DECLARE_METATYPE(quillix::KeyPressAction)

class TstInputRules : public QObject {
    Q_OBJECT

private slots:
    void key_press_data();
    void key_press();
    void key_names_data();
    void key_names();
    void committed_text_data();
    void committed_text();
    void before_last_result_data();
    void before_last_result();
};

void TstInputRules::key_press_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<KeyPressAction>("action");
    QTest::addColumn<QString>("inserted");

    const auto pass = KeyPressAction::Default;
    const auto block = KeyPressAction::Block;
    const auto glyph = KeyPressAction::InsertGlyph;
    const auto type = KeyPressAction::InsertText;
    QTest::newRow("digit passes") << "7"
                                  << "7" << false << true << true << pass << "";
    QTest::newRow("comma passes with separators") << "comma"
                                                  << "," << false << true << true << pass << "";
    QTest::newRow("comma blocked without separators") << "comma"
                                                      << "," << false << true << false << block << "";
    QTest::newRow("letter blocked") << "a"
                                    << "a" << false << true << true << block << "";
    QTest::newRow("space blocked") << "space"
                                   << " " << false << true << true << block << "";
    QTest::newRow("tab blocked") << "Tab"
                                 << "\t" << false << true << true << block << "";
    QTest::newRow("return works") << "Return"
                                  << "\r" << false << true << true << pass << "";
    QTest::newRow("backspace works") << "BackSpace"
                                     << "\b" << false << true << true << pass << "";
    QTest::newRow("page down works") << "Next"
                                     << "" << false << true << true << pass << "";
    QTest::newRow("key without character passes") << "F5"
                                                  << "" << false << true << true << pass << "";
    QTest::newRow("control c works") << "c"
                                     << "\x03" << true << true << true << pass << "";
    QTest::newRow("control shift v works") << "V"
                                           << "\x16" << true << true << true << pass << "";
    QTest::newRow("control b is judged by its character") << "b"
                                                          << "\x02" << true << true << true << block << "";
    QTest::newRow("letter typed without restriction") << "a"
                                                      << "a" << false << false << true << pass << "";
    QTest::newRow("star becomes times") << "asterisk"
                                        << "*" << false << true << true << glyph << "×";
    QTest::newRow("slash becomes divide") << "slash"
                                          << "/" << false << true << true << glyph << "÷";
    QTest::newRow("star becomes times without restriction") << "asterisk"
                                                            << "*" << false << false << false << glyph << "×";
    QTest::newRow("times glyph typed directly") << "multiply"
                                                << "×" << false << true << false << pass << "";
    QTest::newRow("ideographic full stop is a point") << "。"
                                                      << "。" << false << true << true << type << ".";
    QTest::newRow("full-width full stop is a point") << "．"
                                                     << "．" << false << true << true << type << ".";
    QTest::newRow("full-width parentheses") << "（"
                                            << "（" << false << true << true << type << "(";
    QTest::newRow("full-width closing parenthesis") << "）"
                                                    << "）" << false << true << true << type << ")";
    QTest::newRow("full-width plus") << "＋"
                                     << "＋" << false << true << true << type << "+";
    QTest::newRow("full-width minus") << "－"
                                      << "－" << false << true << true << type << "-";
    QTest::newRow("full-width equals") << "＝"
                                       << "＝" << false << true << true << type << "=";
    QTest::newRow("full-width digit") << "７"
                                      << "７" << false << true << true << type << "7";
    QTest::newRow("full-width star is times") << "＊"
                                              << "＊" << false << true << true << glyph << "×";
    QTest::newRow("full-width slash is divide") << "／"
                                                << "／" << false << true << true << glyph << "÷";
    QTest::newRow("full-width comma with separators") << "，"
                                                      << "，" << false << true << true << type << ",";
    QTest::newRow("full-width comma blocked without separators") << "，"
                                                                 << "，" << false << true << false << block << "";
    QTest::newRow("full-width forms mapped without restriction") << "。"
                                                                 << "。" << false << false << true << type << ".";
    QTest::newRow("x is times under restriction") << "x"
                                                  << "x" << false << true << true << glyph << "×";
    QTest::newRow("capital X is times under restriction") << "X"
                                                          << "X" << false << true << true << glyph << "×";
    QTest::newRow("x is a letter without restriction") << "x"
                                                       << "x" << false << false << true << pass << "";
    QTest::newRow("control x still cuts") << "x"
                                          << "\x18" << true << true << true << pass << "";
    QTest::newRow("other CJK punctuation stays blocked") << "、"
                                                         << "、" << false << true << true << block << "";
}

void TstInputRules::key_press()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, control);
    QFETCH(bool, restrict);
    QFETCH(bool, separators);
    QFETCH(KeyPressAction, action);
    QFETCH(QString, inserted);

    const KeyPressDecision decision = decide_key_press(key, text, control, InputOptions{restrict, separators});
    QCOMPARE(decision.action, action);
    QCOMPARE(decision.text, inserted);
}

void TstInputRules::key_names_data()
{
    QTest::addColumn<int>("qt_key");
    QTest::addColumn<quint32>("native");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    QTest::newRow("left shift") << int(Qt::Key_Shift) << quint32(0xffe1) << ""
                                << "Shift_L";
    QTest::newRow("right shift") << int(Qt::Key_Shift) << quint32(0xffe2) << ""
                                 << "Shift_R";
    QTest::newRow("shift on a platform without keysyms") << int(Qt::Key_Shift) << quint32(0) << ""
                                                         << "Shift_L";
    QTest::newRow("right control") << int(Qt::Key_Control) << quint32(0xffe4) << ""
                                   << "Control_R";
    QTest::newRow("page up") << int(Qt::Key_PageUp) << quint32(0) << ""
                             << "Prior";
    QTest::newRow("page down") << int(Qt::Key_PageDown) << quint32(0) << ""
                               << "Next";
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << quint32(0) << "\r"
                                  << "Return";
    QTest::newRow("caps lock") << int(Qt::Key_CapsLock) << quint32(0) << ""
                               << "Caps_Lock";
    QTest::newRow("letter with control") << int(Qt::Key_C) << quint32(0) << "\x03"
                                         << "c";
    QTest::newRow("capital letter") << int(Qt::Key_C) << quint32(0) << "C"
                                    << "C";
    QTest::newRow("digit") << int(Qt::Key_7) << quint32(0) << "7"
                           << "7";
    QTest::newRow("plus") << int(Qt::Key_Plus) << quint32(0) << "+"
                          << "plus";
}

void TstInputRules::key_names()
{
    QFETCH(int, qt_key);
    QFETCH(quint32, native);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(key_name(qt_key, native, text), name);
}

void TstInputRules::committed_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<QString>("kept");
    QTest::newRow("restricted drops letters") << "1a+b2" << true << "1+2";
    QTest::newRow("glyphs for star and slash") << "6*7/2" << true << "6×7÷2";
    QTest::newRow("unrestricted keeps letters") << "sqrt(2)*pi" << false << "sqrt(2)×pi";
    QTest::newRow("full-width digits are typed as digits") << "１２" << true << "12";
    QTest::newRow("chinese punctuation mode decimal") << "1234。56＋100" << true << "1234.56+100";
    QTest::newRow("chinese punctuation mode parentheses") << "（100＋20）＊3" << true << "(100+20)×3";
    QTest::newRow("x typed as times under restriction") << "1000x0.13" << true << "1000×0.13";
    QTest::newRow("x kept as a letter without restriction") << "exp(1)" << false << "exp(1)";
}

void TstInputRules::committed_text()
{
    QFETCH(QString, text);
    QFETCH(bool, restrict);
    QFETCH(QString, kept);
    QCOMPARE(filter_committed_text(text, InputOptions{restrict, true}), kept);
}

void TstInputRules::before_last_result_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("before");

    QTest::newRow("in front of the only result") << "1+2=3" << 3 << true;
    QTest::newRow("in front of the last result of a chain") << "1+2=3+4=7" << 7 << true;
    QTest::newRow("in front of an earlier result") << "1+2=3+4=7" << 3 << false;
    QTest::newRow("inside the expression") << "12+34=46" << 2 << false;
    QTest::newRow("behind the result") << "1+2=3" << 5 << false;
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
