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
};

void TstInputRules::key_press_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<KeyPressAction>("action");
    QTest::addColumn<QString>("glyph");

    const auto pass = KeyPressAction::Default;
    const auto block = KeyPressAction::Block;
    const auto glyph = KeyPressAction::InsertGlyph;
    QTest::newRow("digit passes") << "7" << "7" << false << true << true << pass << "";
    QTest::newRow("comma passes with separators") << "comma" << "," << false << true << true << pass << "";
    QTest::newRow("comma blocked without separators") << "comma" << "," << false << true << false << block << "";
    QTest::newRow("letter blocked") << "a" << "a" << false << true << true << block << "";
    QTest::newRow("space blocked") << "space" << " " << false << true << true << block << "";
    QTest::newRow("tab blocked") << "Tab" << "\t" << false << true << true << block << "";
    QTest::newRow("return works") << "Return" << "\r" << false << true << true << pass << "";
    QTest::newRow("backspace works") << "BackSpace" << "\b" << false << true << true << pass << "";
    QTest::newRow("page down works") << "Next" << "" << false << true << true << pass << "";
    QTest::newRow("key without character passes") << "F5" << "" << false << true << true << pass << "";
    QTest::newRow("control c works") << "c" << "\x03" << true << true << true << pass << "";
    QTest::newRow("control shift v works") << "V" << "\x16" << true << true << true << pass << "";
    QTest::newRow("control b is judged by its character") << "b" << "\x02" << true << true << true << block << "";
    QTest::newRow("letter typed without restriction") << "a" << "a" << false << false << true << pass << "";
    QTest::newRow("star becomes times") << "asterisk" << "*" << false << true << true << glyph << "×";
    QTest::newRow("slash becomes divide") << "slash" << "/" << false << true << true << glyph << "÷";
    QTest::newRow("star becomes times without restriction") << "asterisk" << "*" << false << false << false << glyph << "×";
    QTest::newRow("times glyph typed directly") << "multiply" << "×" << false << true << false << pass << "";
}

void TstInputRules::key_press()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, control);
    QFETCH(bool, restrict);
    QFETCH(bool, separators);
    QFETCH(KeyPressAction, action);
    QFETCH(QString, glyph);

    const KeyPressDecision decision = decide_key_press(key, text, control, InputOptions{restrict, separators});
    QCOMPARE(decision.action, action);
    if (action == KeyPressAction::InsertGlyph)
        QCOMPARE(QString(decision.glyph), glyph);
}

void TstInputRules::key_names_data()
{
    QTest::addColumn<int>("qt_key");
    QTest::addColumn<quint32>("native");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    QTest::newRow("left shift") << int(Qt::Key_Shift) << quint32(0xffe1) << "" << "Shift_L";
    QTest::newRow("right shift") << int(Qt::Key_Shift) << quint32(0xffe2) << "" << "Shift_R";
    QTest::newRow("shift on a platform without keysyms") << int(Qt::Key_Shift) << quint32(0) << "" << "Shift_L";
    QTest::newRow("right control") << int(Qt::Key_Control) << quint32(0xffe4) << "" << "Control_R";
    QTest::newRow("page up") << int(Qt::Key_PageUp) << quint32(0) << "" << "Prior";
    QTest::newRow("page down") << int(Qt::Key_PageDown) << quint32(0) << "" << "Next";
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << quint32(0) << "\r" << "Return";
    QTest::newRow("caps lock") << int(Qt::Key_CapsLock) << quint32(0) << "" << "Caps_Lock";
    QTest::newRow("letter with control") << int(Qt::Key_C) << quint32(0) << "\x03" << "c";
    QTest::newRow("capital letter") << int(Qt::Key_C) << quint32(0) << "C" << "C";
    QTest::newRow("digit") << int(Qt::Key_7) << quint32(0) << "7" << "7";
    QTest::newRow("plus") << int(Qt::Key_Plus) << quint32(0) << "+" << "plus";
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
    QTest::newRow("full-width digits are not typed under restriction") << "１２" << true << "";
}

void TstInputRules::committed_text()
{
    QFETCH(QString, text);
    QFETCH(bool, restrict);
    QFETCH(QString, kept);
    QCOMPARE(filter_committed_text(text, InputOptions{restrict, true}), kept);
}

QTEST_GUILESS_MAIN(TstInputRules)
#include "tst_input_rules.moc"
