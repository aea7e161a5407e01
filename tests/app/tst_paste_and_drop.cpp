// Text that comes in from outside the keyboard: every way in (Ctrl+V,
// Shift+Insert, the menu's paste, a middle click, a drop) with every kind of
// clipboard a desktop hands over, down to one nobody owns.

#include "test_home.h"
#include "window/calculator_app.h"
#include "store/settings_file.h"
#include "ui/text_area.h"
#include "calculator_app_access.h"
#include "modal_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace quillix;

namespace {

// Each way maps onto one branch of bring_in: the first three put the data on the standard
// clipboard, MiddleClick puts it on the selection clipboard, and Drop sends the drag events
// straight to the viewport.
enum class WayIn { ControlV, ShiftInsert, MenuPaste, MiddleClick, Drop };

// Each value selects what mime_data_of builds; every_way_in_takes_any_clipboard_data pairs each
// one with the text the empty second line must hold afterwards.
enum class Contents {
    Empty,  // nothing was ever copied
    NoOwner,  // the program that copied has gone: data without a single format
    ImageOnly,
    HtmlOnly,
    UriList,
    TextWithNul,
    LoneCarriageReturn,
    LineSeparator,
    UnpairedSurrogates,
};

// What a desktop hands over for `contents`; null for a clipboard that holds
// nothing at all.
QMimeData* mime_data_of(Contents contents)
{
    // The object is made before the switch, so Empty has to delete it before returning null;
    // bring_in treats null as clearing the clipboard. Any other result is owned by the caller.
    auto* data = new QMimeData;
    switch (contents) {
    case Contents::Empty:
        delete data;
        return nullptr;
    // Returns an object with no format set at all, unlike Empty's null.
    case Contents::NoOwner:
        break;
    case Contents::ImageOnly: {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
        break;
    }
    case Contents::HtmlOnly:
        data->setHtml(QStringLiteral("<html><body><p>12<b>+</b>30</p></body></html>"));
        break;
    case Contents::UriList:
        data->setUrls({QUrl(QStringLiteral("file:///tmp/figures.txt"))});
        break;
    case Contents::TextWithNul:
        // The explicit length of 4 keeps the NUL inside the string ("1", NUL, "+", "2"); without a
        // length, reading stops at the first NUL.
        data->setText(QString::fromUtf16(u"1\u0000+2", 4));
        break;
    case Contents::LoneCarriageReturn:
        data->setText(QStringLiteral("1+1\r2+2"));
        break;
    case Contents::LineSeparator:
        data->setText(QString::fromUtf16(u"3+3\u20284+4"));
        break;
    // 0xD800 is a high surrogate with no low one after it, and 0xDC00 is a low surrogate with no
    // high one before it. Each is expected to arrive as U+FFFD.
    case Contents::UnpairedSurrogates: {
        const char16_t broken[] = {u'a', 0xD800, u'b', 0xDC00, u'c'};
        data->setText(QString::fromUtf16(broken, 5));
        break;
    }
    }
    return data;
}

// Gives the readable prefix of each data row's name, such as "drop: html only: its plain text".
const char* way_name(WayIn way)
{
    switch (way) {
    case WayIn::ControlV:
        return "ctrl+v";
    case WayIn::ShiftInsert:
        return "shift+insert";
    case WayIn::MenuPaste:
        return "menu paste";
    case WayIn::MiddleClick:
        return "middle click";
    case WayIn::Drop:
        return "drop";
    }
    return "";
}

}  // namespace

class TstPasteAndDrop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void every_way_in_takes_any_clipboard_data();
    void every_way_in_takes_any_clipboard();
    void drop_lands_before_a_move_takes_its_source_data();
    void drop_lands_before_a_move_takes_its_source();
    void paste_too_large_to_save_is_refused_at_once_data();
    void paste_too_large_to_save_is_refused_at_once();

private:
    TextArea* area() const { return CalculatorAppTestAccess::text_area(*app); }
    QString text() const { return area()->toPlainText(); }
    // History is forgotten after the text is set, so the single Ctrl+Z in
    // drop_lands_before_a_move_takes_its_source is expected to return to exactly this text.
    void set_text(const QString& text, int position)
    {
        area()->setPlainText(text);
        CalculatorAppTestAccess::forget_history(*app);
        QTextCursor cursor = area()->textCursor();
        cursor.setPosition(position);
        area()->setTextCursor(cursor);
    }
    // Gives the centre of the cursor rectangle at `position`; it is the point where the middle
    // click and the drop events land.
    QPoint point_of(int position) const
    {
        QTextCursor cursor(area()->document());
        cursor.setPosition(position);
        return area()->cursorRect(cursor).center();
    }
    // Matches on the visible label, so bring_in's MenuPaste depends on the menu's wording. Returns
    // null when no action has that label.
    QAction* menu_action(const QString& label) const
    {
        for (QAction* action : CalculatorAppTestAccess::menu(*app).menu()->actions())
            if (action->text() == label)
                return action;
        return nullptr;
    }
    // `data` (taken over; null for none) comes in at the cursor by `way`.
    void bring_in(WayIn way, QMimeData* data);
    void drop(QMimeData* data, const QPoint& at);

    // A temporary home folder, so the settings file each test reads back is a fresh one.
    QTemporaryDir home_;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
    // Collects every message box the app asks for instead of showing it; tests check it is empty
    // or holds exactly one.
    QList<MessageBoxRequest> messages;
};

void TstPasteAndDrop::initTestCase()
{
    QVERIFY(home_.isValid());
    quillix::testing::use_home_folder(home_.path());
}

void TstPasteAndDrop::init()
{
    // Both files are removed so that no saved content or recovery file from an earlier test is
    // restored into the new window.
    QFile::remove(QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini")));
    QFile::remove(QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini.recovery")));
    messages.clear();
    AppServices services;
    services.show_message = [this](QWidget*, const MessageBoxRequest& request) { messages.append(request); };
    root = std::make_unique<QWidget>();
    app = std::make_unique<CalculatorApp>(root.get(), services);
    root->show();
    // Focus and key clicks only reach the text area once the window is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    area()->setFocus();
    CalculatorAppTestAccess::menu(*app).action(MenuCommand::ToggleThousandsSeparator)->trigger();  // separators off
}

void TstPasteAndDrop::cleanup()
{
    // Checked before the app is destroyed, while any dialog it opened would still be up.
    quillix::testing::fail_on_open_modal_widget();
    app.reset();
    root.reset();
    // The clipboard outlives the window, so it is cleared or the next test would start with this
    // test's data on it.
    QGuiApplication::clipboard()->clear();
}

void TstPasteAndDrop::drop(QMimeData* data, const QPoint& at)
{
    // The three events only borrow `data`; this pointer deletes it after the drop, whatever the
    // widget did with it.
    const std::unique_ptr<QMimeData> owned(data);
    QWidget* viewport = area()->viewport();
    // Enter, then move, then drop, as in a real drag; a viewport that has not accepted the enter
    // may ignore the drop.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dropped);
}

void TstPasteAndDrop::bring_in(WayIn way, QMimeData* data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Taken from the current cursor, which set_text placed; only the middle click and the drop use
    // it.
    const QPoint at = point_of(area()->textCursor().position());
    switch (way) {
    case WayIn::ControlV:
    case WayIn::ShiftInsert:
    case WayIn::MenuPaste:
        // The clipboard takes ownership of `data`, which is why bring_in is documented as taking
        // it over.
        if (data)
            clipboard->setMimeData(data);
        else
            clipboard->clear();
        if (way == WayIn::ControlV)
            QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
        else if (way == WayIn::ShiftInsert)
            QTest::keyClick(area(), Qt::Key_Insert, Qt::ShiftModifier);
        else
            menu_action(QStringLiteral("粘贴"))->trigger();
        return;
    case WayIn::MiddleClick:
        if (data)
            clipboard->setMimeData(data, QClipboard::Selection);
        else
            clipboard->clear(QClipboard::Selection);
        // A middle click pastes from the Selection clipboard, not the standard one.
        QTest::mouseClick(area()->viewport(), Qt::MiddleButton, Qt::NoModifier, at);
        return;
    case WayIn::Drop:
        // Nothing at all cannot be dragged; the nearest is data without a format.
        drop(data ? data : new QMimeData, at);
        return;
    }
}

// 5 ways times 9 contents give 45 rows; enums go in as int because the columns are int.
void TstPasteAndDrop::every_way_in_takes_any_clipboard_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("contents");
    // What the empty second line holds afterwards.
    QTest::addColumn<QString>("expected");

    struct Row {
        Contents contents;
        const char* name;
        QString expected;
    };
    // The unpaired surrogates of mime_data_of, each replaced by U+FFFD.
    const char16_t replaced[] = {u'a', 0xFFFD, u'b', 0xFFFD, u'c'};
    const Row rows[] = {
        {Contents::Empty, "empty", QString()},
        {Contents::NoOwner, "no owner", QString()},
        {Contents::ImageOnly, "image only", QString()},
        {Contents::HtmlOnly, "html only: its plain text", QStringLiteral("12+30=42")},
        {Contents::UriList, "uri list: nothing", QString()},
        {Contents::TextWithNul, "text with nul: the nul removed", QStringLiteral("1+2=3")},
        {Contents::LoneCarriageReturn, "lone cr: a line break", QStringLiteral("1+1=2\n2+2=4")},
        {Contents::LineSeparator, "u+2028: a line break", QStringLiteral("3+3=6\n4+4=8")},
        {Contents::UnpairedSurrogates, "unpaired surrogates: replacement characters", QString::fromUtf16(replaced, 5)},
    };
    for (const WayIn way : {WayIn::ControlV, WayIn::ShiftInsert, WayIn::MenuPaste, WayIn::MiddleClick, WayIn::Drop}) {
        for (const Row& row : rows) {
            QTest::addRow("%s: %s", way_name(way), row.name) << int(way) << int(row.contents) << row.expected;
        }
    }
}

// Nothing crashes, nothing there before is lost, and what goes in is plain
// text whose every character the settings file stores and reads back.
void TstPasteAndDrop::every_way_in_takes_any_clipboard()
{
    QFETCH(int, way);
    QFETCH(int, contents);
    QFETCH(QString, expected);
    // Skipped rather than failed: without a selection clipboard, a middle click has nothing to
    // paste.
    if (WayIn(way) == WayIn::MiddleClick && !QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no selection to paste with the middle button");

    // `before` ends in a line break, so the cursor at 7 (its size) sits on an empty second line.
    // For HtmlOnly, the text becomes "8×2=16\n12+30=42".
    const QString before = QStringLiteral("8×2=16\n");
    set_text(before, int(before.size()));
    bring_in(WayIn(way), mime_data_of(Contents(contents)));
    QCOMPARE(text(), before + expected);
    QVERIFY(messages.isEmpty());

    // Closing the window writes the settings file, which is then read back to compare its content.
    root->close();
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QString saved = before + expected;
    // The stored content is expected without trailing line breaks, so for Empty `saved` is just
    // "8×2=16".
    while (saved.endsWith(u'\n'))
        saved.chop(1);
    AppOptions read;
    QCOMPARE(read_settings_file(QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini")), read).last_content,
             saved);
}

void TstPasteAndDrop::drop_lands_before_a_move_takes_its_source_data()
{
    QTest::addColumn<QString>("before");
    // The selection dragged, for a move; an empty one for a drop from
    // elsewhere.
    QTest::addColumn<int>("selection_start");
    QTest::addColumn<int>("selection_end");
    QTest::addColumn<int>("drop_at");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("after");

    // Its size is 18, so every row here drops at the end of "5+5=10"; positions 4 to 7 select
    // "200".
    const QString sum_and_result = QStringLiteral("100+200=300\n5+5=10");
    QTest::newRow("digits moved onto a result leave both lines as they were")
        << sum_and_result << 4 << 7 << int(sum_and_result.size()) << "200" << sum_and_result;
    QTest::newRow("digits from elsewhere onto a result change nothing")
        << sum_and_result << 0 << 0 << int(sum_and_result.size()) << "200" << sum_and_result;
    // In "1+2+3=6\n4", positions 3 to 5 select "+3", and 9 is the end after "4". The move leaves
    // "1+2" (recalculated to 3) and "4+3=7".
    QTest::newRow("a moved term lands, then leaves its line, and both are calculated")
        << "1+2+3=6\n4" << 3 << 5 << 9 << "+3" << "1+2=3\n4+3=7";
    QTest::newRow("a term from elsewhere is calculated where it lands")
        << "1+2+3=6\n4" << 0 << 0 << 9 << "+3" << "1+2+3=6\n4+3=7";
    // "+2" at 1 to 3 is dropped at 5, just before "=", which gives "1+3+2"; its result 6 stays the
    // same.
    QTest::newRow("a term moved along its own line") << "1+2+3=6" << 1 << 3 << 5 << "+2" << "1+3+2=6";
    // Position 4 lies inside the selection 3 to 5, so the drop changes nothing and must report
    // that it did not land.
    QTest::newRow("a selection dropped onto itself stays") << "1+2+3=6" << 3 << 5 << 4 << "+3" << "1+2+3=6";
    QTest::newRow("lines are calculated as pasted ones")
        << "7" << 0 << 0 << 1 << "+1\n2+2" << "7+1=8\n2+2=4";
}

// A drop is an insertion followed by its pass; a move takes its source out
// only once the drop has landed, and the whole drop is one step of undo.
void TstPasteAndDrop::drop_lands_before_a_move_takes_its_source()
{
    QFETCH(QString, before);
    QFETCH(int, selection_start);
    QFETCH(int, selection_end);
    QFETCH(int, drop_at);
    QFETCH(QString, dropped);
    QFETCH(QString, after);

    // The anchor goes to the start and the position to the end, so rows with equal start and end
    // have no selection and count as drops from elsewhere.
    set_text(before, selection_start);
    QTextCursor selection = area()->textCursor();
    selection.setPosition(selection_end, QTextCursor::KeepAnchor);
    area()->setTextCursor(selection);
    QMimeData data;
    data.setText(dropped);
    const bool moves = selection_end > selection_start;
    const bool landed = area()->drop_text(&data, point_of(drop_at), moves ? DropSource::OwnSelection : DropSource::Elsewhere);
    QCOMPARE(text(), after);
    // A drop must report that it landed exactly when the text changed, as in the two rows that
    // drop onto a result.
    QCOMPARE(landed, after != before);
    if (!landed)
        return;
    // One Ctrl+Z must restore `before` whole: insertion, recalculation and removal of the source
    // together form one undo step.
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), before);
}

void TstPasteAndDrop::paste_too_large_to_save_is_refused_at_once_data()
{
    QTest::addColumn<int>("way");
    for (const WayIn way : {WayIn::ControlV, WayIn::ShiftInsert, WayIn::MenuPaste, WayIn::MiddleClick, WayIn::Drop})
        QTest::addRow("%s", way_name(way)) << int(way);
}

// 50 MB of figures, more than the settings file can hold: refused before a
// single line goes in, with the limit named; the text stays as it was.
void TstPasteAndDrop::paste_too_large_to_save_is_refused_at_once()
{
    QFETCH(int, way);
    if (WayIn(way) == WayIn::MiddleClick && !QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no selection to paste with the middle button");
    // The line is 18 UTF-16 units long; 52,428,800 divided by 18 gives 2,912,711 copies, or
    // 52,428,798 units in all.
    const QString line = QStringLiteral("1,234.5×3=3,703.5\n");
    const QString huge = line.repeated(50 * 1024 * 1024 / line.size());
    // 6 is the size of "8×2=16", so the cursor sits at its end.
    set_text(QStringLiteral("8×2=16"), 6);
    auto* data = new QMimeData;
    data->setText(huge);
    bring_in(WayIn(way), data);
    // The text must be unchanged, so nothing may be inserted before the refusal.
    QCOMPARE(text(), QStringLiteral("8×2=16"));
    QCOMPARE(messages.size(), 1);
    // Title and text are compared word for word, so the limit of 47.9 MB named in the message has
    // to match exactly.
    QCOMPARE(messages.first().title, QStringLiteral("内容太大"));
    QCOMPARE(messages.first().text,
             QStringLiteral("要粘贴或拖入的内容太大，没有插入。\n文本最多可以有 47.9 MB，插入后将超出这个上限。"));
}

// QTEST_MAIN rather than the GUI-less form, since these tests need widgets, a clipboard and drag
// events.
QTEST_MAIN(TstPasteAndDrop)
#include "tst_paste_and_drop.moc"
