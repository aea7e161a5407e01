// The font, decimal places and About dialogs and their spin box, driven as
// shown windows in a temporary working directory: nothing here waits in a
// modal loop, and the icon and QR-code files are written per test.

#include "modal_guard.h"
#include "ui/about_dialog.h"
#include "ui/decimal_places_dialog.h"
#include "ui/font_dialog.h"
#include "ui/progress_dialog.h"
#include "ui/toolkit_translations.h"
#include "ui/whole_number_spin_box.h"
#include "ui/window_icon.h"

#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QTranslator>
#include <QBuffer>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <QtEndian>

#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using quillix::AboutDialog;
using quillix::DecimalPlacesDialog;
using quillix::FontDialog;
using quillix::ProgressDialog;
using quillix::WholeNumberSpinBox;

namespace {

// One call of a font dialog's apply callback as the tests record it: the family is empty when the
// dialog reports no family (an uninstalled current one), and the size is empty when the typed text
// does not read as a whole number.
struct FontChoice {
    std::optional<QString> family;
    std::optional<int> size;
};

// One call of the decimal places dialog's callback: the places and the rounding mode string
// exactly as passed, so that an unknown mode such as "Round" can be checked to come back
// unchanged.
struct PlacesChoice {
    int places;
    QString mode;
};

// A null text leaves the spin box as the dialog opened it.
void type_into(WholeNumberSpinBox* spin_box, const QString& text)
{
    // A null text and an empty one differ here: null leaves the box as it is, while empty erases
    // its text.
    if (text.isNull())
        return;
    // Selecting first makes the typed keys replace the shown number instead of joining it; with
    // the selection made, one Backspace clears the whole text for the empty case.
    spin_box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(spin_box, Qt::Key_Backspace);
    else
        QTest::keyClicks(spin_box, text);
}

// A real left-button press and release, so the widget's own click handling runs as it does for a
// user.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void click_item(QListWidget* list, QListWidgetItem* item)
{
    // The visual rect of an item scrolled out of view lies outside the viewport, so a click there
    // would miss; scrolling first puts the item's centre on screen.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

QStringList item_texts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// The installed families as a user knows them: without the foundry Qt adds
// in brackets where two foundries install one family, each name once.
QStringList installed_families()
{
    // Only a trailing bracket group after a blank is dropped: "C059 [urw]" becomes "C059", while
    // "Odd [1] Font" and "[x]" stay whole.
    static const QRegularExpression FOUNDRY(u" \\[[^\\]]*\\]$"_s);
    QStringList names = QFontDatabase::families();
    for (QString& name : names)
        name.remove(FOUNDRY);
    // The tests expect this to sort by code point and to list each name once, so two foundries of
    // one family collapse into one entry.
    return quillix::sorted_by_code_point(names);
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE leave only this helper on failure; the test is already marked failed
    // when the caller carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray image_bytes(QSize size, const char* format)
{
    // A solid red image, so that tests can tell its pixels from the white of an empty area and
    // from any other icon.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The buffer holds the encoded file in memory; an encoding that fails leaves it empty.
    image.save(&buffer, format);
    return buffer.data();
}

void write_image(const QString& path, QSize size, const char* format)
{
    const QByteArray bytes = image_bytes(size, format);
    // An empty result means Qt has no writer for the format; failing here keeps a test from taking
    // a missing image for the fallback case.
    QVERIFY(!bytes.isEmpty());
    write_file(path, bytes);
}

// Qt writes one image per ICO file; a window icon file usually holds several
// sizes. Joins single-image files: a 6-byte header with the count, 16-byte
// directory entries ending in the data's offset, then the data.
QByteArray joined_icon_files(const QList<QByteArray>& files)
{
    // Sizes of the ICO header and of one directory entry.
    constexpr int HEADER = 6;
    constexpr int ENTRY = 16;
    // The first file's header gives the reserved and type fields; only the image count at offset 4
    // is rewritten.
    QByteArray header = files.first().left(HEADER);
    qToLittleEndian<quint16>(quint16(files.size()), header.data() + 4);
    QByteArray entries;
    QByteArray data;
    for (const QByteArray& file : files) {
        QByteArray entry = file.mid(HEADER, ENTRY);
        // The entry's last four bytes, at offset 12, hold where its image data starts in the
        // joined file: past the header, all entries and the data added so far. For two files the
        // first starts at 6 + 16 × 2 + 0 = 38, the second at 38 plus the first file's data size.
        qToLittleEndian<quint32>(quint32(HEADER + ENTRY * files.size() + data.size()), entry.data() + 12);
        entries += entry;
        // Each single-image file holds its data right after its one entry, so everything past byte
        // 22 is that image.
        data += file.mid(HEADER + ENTRY);
    }
    return header + entries + data;
}

}  // namespace

// QTest runs init before and cleanup after every slot, and each slot ending in _data feeds rows to
// the slot of the same name without that ending.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void read_whole_number_data();
    void read_whole_number();
    void spin_box_shows_initial_value_in_range_data();
    void spin_box_shows_initial_value_in_range();
    void spin_box_keeps_typed_text_data();
    void spin_box_keeps_typed_text();
    void spin_box_arrows_stop_at_range_ends();

    void window_icon_loads_by_content_data();
    void window_icon_loads_by_content();
    void application_icon_prefers_the_theme();
    void application_icon_is_built_in_without_a_theme();

    void families_sorted_by_code_point_data();
    void families_sorted_by_code_point();
    void families_listed_once_without_foundry_data();
    void families_listed_once_without_foundry();
    void font_dialog_selects_saved_family_with_or_without_foundry();
    void font_dialog_is_modeless_window_of_main_window();
    void font_dialog_selects_current_family();
    void font_dialog_without_current_family_selects_nothing();
    void font_dialog_ok_reports_choice_data();
    void font_dialog_ok_reports_choice();
    void font_dialog_close_button_applies_nothing();
    void two_font_dialogs_apply_their_own_choice();

    void decimal_dialog_is_modal_above_main_window();
    void decimal_dialog_ok_data();
    void decimal_dialog_ok();
    void decimal_dialog_typed_number_replaces_the_shown_one();
    void spin_box_shows_ascii_minus_in_every_locale();
    void toolkit_dialogs_speak_chinese();

    void progress_dialog_waits_then_cancels_once();

    void about_dialog_shows_features_and_image_area();
    void about_dialog_image_data();
    void about_dialog_image();

private:
    // Replaced in each init, which removes the previous test's directory and everything it wrote
    // there.
    std::optional<QTemporaryDir> working_dir_;
    // Parent of every dialog a test opens; resetting it deletes those dialogs too.
    std::unique_ptr<QWidget> main_window_;
};

// A fresh working directory without icon or image files; the icon theme of
// a desktop without one of its own, looked up only in a folder inside it
// that holds nothing until a test writes a theme there; and a shown main
// window; deleting the previous one takes its dialogs with it.
void TestDialogs::init()
{
    // The old window and its dialogs go before emplace removes the old directory.
    main_window_.reset();
    working_dir_.emplace();
    QVERIFY(working_dir_->isValid());
    // Calc.dat and Varlen.dat are written by relative path, so they land in this directory.
    QVERIFY(QDir::setCurrent(working_dir_->path()));
    QIcon::setThemeSearchPaths({working_dir_->filePath(u"icons"_s)});
    QIcon::setThemeName(u"hicolor"_s);
    main_window_ = std::make_unique<QWidget>();
    main_window_->resize(300, 200);
    main_window_->show();
    // Waiting until the window is exposed means later checks of a dialog's transient parent
    // compare against the handle of a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(main_window_.get()));
}

void TestDialogs::cleanup()
{
    // Runs after every test, also a failed one, so a dialog that a failing test left modal cannot
    // block the next one.
    quillix::testing::fail_on_open_modal_widget();
}

void TestDialogs::read_whole_number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");  // invalid: no number

    // A default QVariant is invalid, which read_whole_number compares against an empty result.
    const QVariant none;
    QTest::newRow("whole number") << u"12"_s << QVariant(12);
    QTest::newRow("negative whole number") << u"-5"_s << QVariant(-5);
    // The rows fix the rules: a fraction is cut toward zero, so "-2.7" reads -2 and "-0.5" reads
    // 0, not -1.
    QTest::newRow("fraction cut toward zero") << u"12.9"_s << QVariant(12);
    QTest::newRow("negative fraction cut toward zero") << u"-2.7"_s << QVariant(-2);
    QTest::newRow("negative fraction below one reads zero") << u"-0.5"_s << QVariant(0);
    QTest::newRow("point without fraction digits") << u"12."_s << QVariant(12);
    QTest::newRow("fraction without whole digits") << u".5"_s << QVariant(0);
    QTest::newRow("blanks around number ignored") << u" \t15 "_s << QVariant(15);
    QTest::newRow("plus sign") << u"+7"_s << QVariant(7);
    QTest::newRow("leading zeros") << u"007"_s << QVariant(7);
    QTest::newRow("long run of leading zeros") << u"0000000000000000000000012"_s << QVariant(12);
    QTest::newRow("full-width digits") << u"１２"_s << QVariant(12);
    QTest::newRow("minus sign U+2212") << u"\u22125"_s << QVariant(-5);
    QTest::newRow("full-width minus") << u"\uFF0D1"_s << QVariant(-1);
    // The range is that of int: "2147483647.99" still reads as the maximum, while "2147483648" is
    // one past it and reads nothing.
    QTest::newRow("int maximum") << u"2147483647"_s << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("int minimum") << u"-2147483648"_s << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("int maximum with fraction") << u"2147483647.99"_s << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("beyond int maximum") << u"2147483648"_s << none;
    QTest::newRow("beyond int minimum") << u"-2147483649"_s << none;
    QTest::newRow("far beyond int with fraction") << u"99999999999999999999999.5"_s << none;
    QTest::newRow("empty") << u""_s << none;
    QTest::newRow("blanks only") << u"   "_s << none;
    QTest::newRow("letters") << u"abc"_s << none;
    QTest::newRow("number followed by letter") << u"12a"_s << none;
    // Only an optional sign, decimal digits and one point count: exponents, hexadecimal,
    // separators, inner blanks and a second sign all read nothing.
    QTest::newRow("exponent") << u"1e3"_s << none;
    QTest::newRow("hexadecimal") << u"0x10"_s << none;
    QTest::newRow("blank inside number") << u"1 2"_s << none;
    QTest::newRow("blank after sign") << u"- 1"_s << none;
    QTest::newRow("thousands separator") << u"1,000"_s << none;
    QTest::newRow("comma as decimal point") << u"2,5"_s << none;
    QTest::newRow("two points") << u"1.2.3"_s << none;
    QTest::newRow("two signs") << u"--1"_s << none;
    QTest::newRow("sign alone") << u"-"_s << none;
    QTest::newRow("point alone") << u"."_s << none;
    QTest::newRow("sign and point") << u"-."_s << none;
}

void TestDialogs::read_whole_number()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);

    // has_value must match isValid both ways, so a number where none is expected fails as surely
    // as a missing one.
    const std::optional<int> number = quillix::read_whole_number(text);
    QCOMPARE(number.has_value(), expected.isValid());
    if (number)
        QCOMPARE(*number, expected.toInt());
}

void TestDialogs::spin_box_shows_initial_value_in_range_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("shown");

    // An initial value out of range is shown clamped: 100 in 8 to 72 shows 72, and -5 in -1 to 10
    // shows -1.
    QTest::newRow("size above range shows maximum") << 8 << 72 << 100 << 72;
    QTest::newRow("size below range shows minimum") << 8 << 72 << 3 << 8;
    QTest::newRow("places above range shows maximum") << -1 << 10 << 15 << 10;
    QTest::newRow("places below range shows minimum") << -1 << 10 << -5 << -1;
    QTest::newRow("value in range shows unchanged") << -1 << 10 << 2 << 2;
}

void TestDialogs::spin_box_shows_initial_value_in_range()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, initial);
    QFETCH(int, shown);

    // The fourth argument sizes the box; spin_box_arrows_stop_at_range_ends compares the widths it
    // gives with 5 and 8.
    const WholeNumberSpinBox spin_box(minimum, maximum, initial, 5);
    QCOMPARE(spin_box.text(), QString::number(shown));
    // The shown text and the number read from it agree, so the clamp changes the value too, not
    // only the display.
    QCOMPARE(spin_box.whole_number(), std::optional<int>(shown));
}

void TestDialogs::spin_box_keeps_typed_text_data()
{
    QTest::addColumn<QString>("typed");

    // Each row is text the box would otherwise change: numbers out of range, a fraction, letters
    // and nothing at all.
    QTest::newRow("number above range") << u"100"_s;
    QTest::newRow("number below range") << u"-5"_s;
    QTest::newRow("fraction") << u"12.9"_s;
    QTest::newRow("letters") << u"abc"_s;
    QTest::newRow("empty") << u""_s;
}

// QAbstractSpinBox reverts or clamps its text on focus loss, on Return and
// when shown again; none of that may reach what the user typed.
void TestDialogs::spin_box_keeps_typed_text()
{
    QFETCH(QString, typed);

    // The line edit gives the spin box somewhere to lose focus to.
    QWidget window;
    auto* spin_box = new WholeNumberSpinBox(8, 72, 12, 5, &window);
    auto* other = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(spin_box);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // Keyboard focus and key events need the window active, so the test waits for that rather than
    // only for exposure.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    spin_box->setFocus();
    // setFocus takes effect through the window system, so focus is polled rather than checked
    // once.
    QTRY_VERIFY(spin_box->hasFocus());

    type_into(spin_box, typed);
    QCOMPARE(spin_box->text(), typed);
    QTest::keyClick(spin_box, Qt::Key_Return);
    QCOMPARE(spin_box->text(), typed);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(spin_box->text(), typed);
    window.hide();
    window.show();
    QCOMPARE(spin_box->text(), typed);
    // The box reads its own text by the rules of read_whole_number, so "12.9" gives 12 and "abc"
    // nothing, whatever the range.
    QCOMPARE(spin_box->whole_number(), quillix::read_whole_number(typed));
}

void TestDialogs::spin_box_arrows_stop_at_range_ends()
{
    WholeNumberSpinBox spin_box(8, 72, 71, 5);
    // From 71 the first step reaches 72 and the second stays there.
    spin_box.stepUp();
    spin_box.stepUp();
    QCOMPARE(spin_box.text(), u"72"_s);
    spin_box.setValue(9);
    spin_box.stepDown();
    spin_box.stepDown();
    QCOMPARE(spin_box.text(), u"8"_s);

    // The arrows step from a typed number brought into the range.
    type_into(&spin_box, u"100"_s);
    // The typed 100 is first brought down to 72, so one step down gives 71.
    spin_box.stepDown();
    QCOMPARE(spin_box.text(), u"71"_s);

    // Built with 8, the size hint must exceed the advance of eight zeros and the hint of the box
    // built with 5.
    const WholeNumberSpinBox wide(-1, 10, 0, 8);
    const int eight_digits = wide.fontMetrics().horizontalAdvance(u"00000000"_s);
    QVERIFY(wide.sizeHint().width() > eight_digits);
    QVERIFY(wide.sizeHint().width() > spin_box.sizeHint().width());
}

void TestDialogs::window_icon_loads_by_content_data()
{
    QTest::addColumn<QByteArray>("bytes");  // null: no file
    QTest::addColumn<QList<QSize>>("sizes");  // empty: Quillix's own icon

    // Single-image ICO files as Qt writes them; the 16 and 32 pixel ones are also joined into one
    // file of two sizes.
    const QByteArray icon_16 = image_bytes(QSize(16, 16), "ICO");
    const QByteArray icon_32 = image_bytes(QSize(32, 32), "ICO");
    QTest::newRow("ICO file with two sizes")
        << joined_icon_files({icon_16, icon_32}) << QList<QSize>{QSize(16, 16), QSize(32, 32)};
    QTest::newRow("ICO file") << icon_32 << QList<QSize>{QSize(32, 32)};
    QTest::newRow("PNG file") << image_bytes(QSize(48, 48), "PNG") << QList<QSize>{QSize(48, 48)};
    // The explicit size keeps the leading zero bytes, which would otherwise end the string at
    // once.
    QTest::newRow("garbage gives own icon") << QByteArray("\x00\x00\x01\x00 not really an icon", 24) << QList<QSize>{};
    // QByteArray("") is empty but not null, so a zero-byte Calc.dat is written; the null
    // QByteArray() of the next row writes no file.
    QTest::newRow("empty file gives own icon") << QByteArray("") << QList<QSize>{};
    QTest::newRow("missing file gives own icon") << QByteArray() << QList<QSize>{};
}

void TestDialogs::window_icon_loads_by_content()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QSize>, sizes);

    // Every format goes under the one name Calc.dat, so only the content tells an ICO from a PNG.
    if (!bytes.isNull())
        write_file(u"Calc.dat"_s, bytes);

    QWidget window;
    quillix::set_window_icon_from_file(&window);
    // The attribute is set in every row, also when the file is missing or unreadable, so the
    // window carries an icon set on purpose rather than a default.
    QVERIFY(window.testAttribute(Qt::WA_SetWindowIcon));
    // In the fallback rows the sizes must be those of application_icon(), so the window got the
    // program's own icon and not an empty one.
    const QList<QSize> expected = sizes.isEmpty() ? quillix::application_icon().availableSizes() : sizes;
    QVERIFY(!expected.isEmpty());
    QCOMPARE(window.windowIcon().availableSizes(), expected);
}

// A desktop started from the menu has no Calc.dat, but the icon the package
// put in the theme; its own pixels must show, not the built-in copy's.
void TestDialogs::application_icon_prefers_the_theme()
{
    const QDir theme(working_dir_->filePath(u"icons/hicolor"_s));
    // A minimal theme of one fixed 48-pixel folder, under the search path and theme name that init
    // chose, so that the lookup finds it.
    QVERIFY(theme.mkpath(u"48x48/apps"_s));
    write_file(theme.filePath(u"index.theme"_s),
               "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    // The file is named after APP_ID, the name the theme is searched by.
    write_image(theme.filePath(u"48x48/apps/"_s + quillix::APP_ID + u".png"_s), QSize(48, 48), "PNG");

    const QIcon icon = quillix::application_icon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(48, 48)});
    // The centre pixel is red only if the icon draws the theme's file, which write_image filled
    // red.
    QCOMPARE(icon.pixmap(QSize(48, 48)).toImage().pixelColor(24, 24), QColor(Qt::red));
}

// The copy compiled in serves both a window's title bar and a task
// switcher's large tiles.
void TestDialogs::application_icon_is_built_in_without_a_theme()
{
    // This test writes no theme, so init's empty icons folder leaves only the compiled-in copy; 16
    // and 256 are its smallest and largest expected sizes.
    const QList<QSize> sizes = quillix::application_icon().availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(256, 256)));
}

void TestDialogs::families_sorted_by_code_point_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");

    // Ordering is by code point, not by locale: 'A' (U+0041) before 'Z' (U+005A) before 'a'
    // (U+0061).
    QTest::newRow("upper-case Latin before lower-case")
        << QStringList{u"arial"_s, u"Zapf"_s, u"Arial"_s} << QStringList{u"Arial"_s, u"Zapf"_s, u"arial"_s};
    QTest::newRow("Chinese after Latin") << QStringList{u"宋体"_s, u"Times"_s} << QStringList{u"Times"_s, u"宋体"_s};
    // U+1D400 is a surrogate pair whose first UTF-16 unit, 0xD835, sorts below U+FF21; by code
    // point it comes after, so a plain UTF-16 comparison fails this row.
    QTest::newRow("beyond U+FFFF after full-width forms")
        << QStringList{u"\U0001D400"_s, u"\uFF21"_s} << QStringList{u"\uFF21"_s, u"\U0001D400"_s};
    QTest::newRow("prefix before longer name")
        << QStringList{u"Noto Sans"_s, u"Noto"_s} << QStringList{u"Noto"_s, u"Noto Sans"_s};
    QTest::newRow("duplicates listed once") << QStringList{u"B"_s, u"A"_s, u"B"_s} << QStringList{u"A"_s, u"B"_s};
}

void TestDialogs::families_sorted_by_code_point()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);

    QCOMPARE(quillix::sorted_by_code_point(names), sorted);
}

void TestDialogs::font_dialog_is_modeless_window_of_main_window()
{
    // With a Calc.dat present, so the dialog's icon can come from a file.
    write_image(u"Calc.dat"_s, QSize(32, 32), "PNG");
    QPointer<FontDialog> dialog = new FontDialog(
        u"No Such Family"_s, 12, [](auto, auto) {}, main_window_.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QCOMPARE(dialog->windowTitle(), u"字体字号"_s);
    QCOMPARE(dialog->size(), QSize(400, 400));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(!dialog->windowIcon().isNull());
    // A plain Qt::Window with a parent: a separate top-level window, neither modal nor tied to the
    // main window as transient, yet still owned by it.
    QCOMPARE(dialog->windowType(), Qt::Window);
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QCOMPARE(dialog->windowHandle()->transientParent(), nullptr);
    // No modal widget means the main window keeps taking input while the font dialog is open.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    auto* list = dialog->findChild<QListWidget*>(u"family_list"_s);
    QVERIFY(list);
    // The list shows exactly the installed families with foundries stripped, each once, sorted by
    // code point.
    QCOMPARE(item_texts(list), installed_families());
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    auto* spin_box = dialog->findChild<WholeNumberSpinBox*>(u"size_spin_box"_s);
    QVERIFY(spin_box);
    QCOMPARE(spin_box->text(), u"12"_s);
    auto* ok_button = dialog->findChild<QPushButton*>(u"ok_button"_s);
    QVERIFY(ok_button);
    QCOMPARE(ok_button->text(), u" 确 定 "_s);

    // Deleting the owner deletes the dialog at once, so the QPointer is null without an event loop
    // turn.
    main_window_.reset();
    QVERIFY(dialog.isNull());
}

void TestDialogs::font_dialog_selects_current_family()
{
    const QStringList families = installed_families();
    QVERIFY(!families.isEmpty());
    // The last family is the one most likely to need scrolling.
    const QString current = families.constLast();
    auto* dialog = new FontDialog(
        current, 12, [](auto, auto) {}, main_window_.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    auto* list = dialog->findChild<QListWidget*>(u"family_list"_s);
    QVERIFY(list);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(), current);
    // The selected item must lie inside the viewport, so the dialog scrolled to it when it opened.
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(selected.first())));
}

void TestDialogs::font_dialog_without_current_family_selects_nothing()
{
    auto* dialog = new FontDialog(
        u"No Such Family"_s, 12, [](auto, auto) {}, main_window_.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    auto* list = dialog->findChild<QListWidget*>(u"family_list"_s);
    QVERIFY(list);
    QVERIFY(list->selectedItems().isEmpty());
    // With nothing selected the list stays at its top.
    QCOMPARE(list->verticalScrollBar()->value(), 0);
}

void TestDialogs::font_dialog_ok_reports_choice_data()
{
    QTest::addColumn<bool>("current_installed");
    QTest::addColumn<int>("current_size");
    QTest::addColumn<QString>("typed");  // null: size left as opened
    QTest::addColumn<bool>("click_other_family");
    QTest::addColumn<QVariant>("expected_size");  // invalid: does not read

    const QString untouched;
    const QVariant none;
    QTest::newRow("untouched dialog reports current choice") << true << 12 << untouched << false << QVariant(12);
    QTest::newRow("size above range reports as typed") << true << 12 << u"100"_s << false << QVariant(100);
    QTest::newRow("fractional size cut toward zero") << true << 12 << u"12.9"_s << false << QVariant(12);
    QTest::newRow("empty size reads nothing") << true << 12 << u""_s << false << none;
    QTest::newRow("letters read nothing") << true << 12 << u"abc"_s << false << none;
    // An untouched box reports its clamped display, so a current size of 100 is reported as 72,
    // while a typed 100 is reported as typed.
    QTest::newRow("current size above range reports clamped display")
        << true << 100 << untouched << false << QVariant(72);
    // An uninstalled current family is reported as no family, while its size is still reported.
    QTest::newRow("uninstalled family reports no family") << false << 12 << untouched << false << QVariant(12);
    QTest::newRow("clicked family reported") << true << 12 << u"20"_s << true << QVariant(20);
}

void TestDialogs::font_dialog_ok_reports_choice()
{
    QFETCH(bool, current_installed);
    QFETCH(int, current_size);
    QFETCH(QString, typed);
    QFETCH(bool, click_other_family);
    QFETCH(QVariant, expected_size);

    const QStringList families = installed_families();
    // At least two families, so the last one, which the click picks, differs from the first, which
    // the dialog opens with.
    QVERIFY(families.size() >= 2);
    const QString current = current_installed ? families.constFirst() : u"No Such Family"_s;
    std::vector<FontChoice> calls;
    QPointer<FontDialog> dialog = new FontDialog(
        current, current_size,
        [&calls](std::optional<QString> family, std::optional<int> size) {
            calls.push_back({std::move(family), size});
        },
        main_window_.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    auto* list = dialog->findChild<QListWidget*>(u"family_list"_s);
    auto* spin_box = dialog->findChild<WholeNumberSpinBox*>(u"size_spin_box"_s);
    auto* ok_button = dialog->findChild<QPushButton*>(u"ok_button"_s);
    QVERIFY(list && spin_box && ok_button);
    // The last item is the one that needs click_item's scroll before it can be clicked.
    if (click_other_family)
        click_item(list, list->item(list->count() - 1));
    type_into(spin_box, typed);
    click(ok_button);

    // Exactly one call for one OK; the dialog then deletes itself, which may take an event loop
    // turn, hence the QTRY_VERIFY at the end.
    QCOMPARE(calls.size(), size_t(1));
    // Expected family: the clicked last one if clicked, else the current one if installed, else
    // none.
    const std::optional<QString> expected_family = click_other_family ? std::optional(families.constLast())
        : current_installed                                           ? std::optional(current)
                                                                      : std::nullopt;
    QCOMPARE(calls[0].family, expected_family);
    QCOMPARE(calls[0].size.has_value(), expected_size.isValid());
    if (calls[0].size)
        QCOMPARE(*calls[0].size, expected_size.toInt());
    QTRY_VERIFY(dialog.isNull());
}

void TestDialogs::font_dialog_close_button_applies_nothing()
{
    int calls = 0;
    QPointer<FontDialog> dialog = new FontDialog(
        installed_families().value(0), 12, [&calls](auto, auto) { ++calls; }, main_window_.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // close() must succeed and delete the dialog without calling back, so closing applies nothing.
    QVERIFY(dialog->close());
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(calls, 0);
}

void TestDialogs::two_font_dialogs_apply_their_own_choice()
{
    const QStringList families = installed_families();
    QVERIFY(families.size() >= 2);
    std::vector<FontChoice> calls;
    // One recorder shared by both dialogs; the order of its entries shows whose OK ran first.
    const auto record = [&calls](std::optional<QString> family, std::optional<int> size) {
        calls.push_back({std::move(family), size});
    };
    auto* first = new FontDialog(families.constFirst(), 12, record, main_window_.get());
    auto* second = new FontDialog(families.constFirst(), 12, record, main_window_.get());
    first->show();
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QVERIFY(QTest::qWaitForWindowExposed(second));

    type_into(first->findChild<WholeNumberSpinBox*>(u"size_spin_box"_s), u"20"_s);
    auto* second_list = second->findChild<QListWidget*>(u"family_list"_s);
    click_item(second_list, second_list->item(1));
    type_into(second->findChild<WholeNumberSpinBox*>(u"size_spin_box"_s), u"30"_s);

    // The second dialog is confirmed first, so calls[0] must carry its clicked family and 30, and
    // calls[1] the first dialog's family and 20: neither dialog took the other's state.
    click(second->findChild<QPushButton*>(u"ok_button"_s));
    click(first->findChild<QPushButton*>(u"ok_button"_s));
    QCOMPARE(calls.size(), size_t(2));
    QCOMPARE(calls[0].family, std::optional(families.at(1)));
    QCOMPARE(calls[0].size, std::optional(30));
    QCOMPARE(calls[1].family, std::optional(families.constFirst()));
    QCOMPARE(calls[1].size, std::optional(20));
}

void TestDialogs::families_listed_once_without_foundry_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("listed");

    // Two foundries of C059 merge into one entry, and the result is sorted with Arial first.
    QTest::newRow("foundries dropped and merged")
        << QStringList{u"C059 [UKWN]"_s, u"C059 [urw]"_s, u"Arial"_s} << QStringList{u"Arial"_s, u"C059"_s};
    QTest::newRow("plain and suffixed merged")
        << QStringList{u"Nimbus Sans [urw]"_s, u"Nimbus Sans"_s} << QStringList{u"Nimbus Sans"_s};
    // A bracket group counts as a foundry only at the end after a blank, so these names stay
    // whole.
    QTest::newRow("brackets inside a name stay") << QStringList{u"Odd [1] Font"_s} << QStringList{u"Odd [1] Font"_s};
    QTest::newRow("a name that is only brackets stays") << QStringList{u"[x]"_s} << QStringList{u"[x]"_s};
}

void TestDialogs::families_listed_once_without_foundry()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, listed);
    QCOMPARE(quillix::listed_families(installed), listed);
}

void TestDialogs::font_dialog_selects_saved_family_with_or_without_foundry()
{
    const QStringList installed = QFontDatabase::families();
    QVERIFY(!installed.isEmpty());
    // A raw installed name may still carry a foundry; plain_family_name gives the form the list
    // shows.
    const QString plain = quillix::plain_family_name(installed.first());
    // The saved family may be stored either plain or with a foundry; both must select the same
    // plain entry.
    for (const QString& saved : {plain, plain + u" [some foundry]"_s}) {
        auto* dialog = new FontDialog(
            saved, 12, [](auto, auto) {}, main_window_.get());
        // The guard closes each dialog at the end of its loop round or on an early return from a
        // failed check; the dialog is never shown, since the selection is checked straight after
        // construction.
        const auto close = qScopeGuard([dialog] { dialog->close(); });
        auto* list = dialog->findChild<QListWidget*>(u"family_list"_s);
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->text(), plain);
        QCOMPARE(list->findItems(plain, Qt::MatchExactly).size(), 1);
        // No entry may end in a bracket group that follows a blank.
        for (int i = 0; i < list->count(); ++i)
            QVERIFY2(!list->item(i)->text().endsWith(u']') || !list->item(i)->text().contains(u" ["_s),
                     qPrintable(list->item(i)->text()));
    }
}

void TestDialogs::decimal_dialog_is_modal_above_main_window()
{
    write_image(u"Calc.dat"_s, QSize(32, 32), "PNG");
    auto* dialog = new DecimalPlacesDialog(
        2, u"ceil"_s, [](int, const QString&) {}, main_window_.get());
    // The guard closes the dialog however the test ends, so cleanup does not find it still modal.
    const auto close = qScopeGuard([dialog] { dialog->close(); });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QCOMPARE(dialog->windowTitle(), u"小数位数及舍入方式"_s);
    QCOMPARE(dialog->size(), QSize(300, 250));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(!dialog->windowIcon().isNull());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // Application modal with the main window as transient parent: it stays above that window and
    // blocks input to every other window.
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->windowHandle()->transientParent(), main_window_->windowHandle());
    QCOMPARE(QApplication::activeModalWidget(), dialog);

    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), u"保留小数位数（-1表示不限制，0-10为具体位数）"_s);
    // The one label must fit whole inside the fixed size.
    QVERIFY(dialog->rect().contains(labels.first()->geometry()));
    const std::pair<const char*, QString> radios[] = {
        {"mode_round", u"四舍五入"_s}, {"mode_floor", u"向下取整"_s}, {"mode_ceil", u"向上取整"_s}};
    // Starting below any real y, each radio must sit strictly lower than the one before: round,
    // floor, ceil from top to bottom.
    int previous_y = -1;
    for (const auto& [name, label] : radios) {
        auto* radio = dialog->findChild<QRadioButton*>(QLatin1String(name));
        QVERIFY2(radio, name);
        QCOMPARE(radio->text(), label);
        QVERIFY(radio->y() > previous_y);
        previous_y = radio->y();
    }
    auto* ok_button = dialog->findChild<QPushButton*>(u"ok_button"_s);
    QVERIFY(ok_button);
    QCOMPARE(ok_button->text(), u" 确 定 "_s);
    QVERIFY(dialog->rect().contains(ok_button->geometry()));
}

void TestDialogs::decimal_dialog_ok_data()
{
    QTest::addColumn<int>("current_places");
    QTest::addColumn<QString>("current_mode");
    QTest::addColumn<QString>("typed");  // null: places left as opened
    QTest::addColumn<QString>("clicked_mode");  // objectName of a radio button, or empty
    QTest::addColumn<bool>("applies");
    QTest::addColumn<int>("expected_places");
    QTest::addColumn<QString>("expected_mode");

    const QString untouched;
    QTest::newRow("typed places and round down")
        << 4 << u"round"_s << u"2"_s << u"mode_floor"_s << true << 2 << u"floor"_s;
    QTest::newRow("untouched dialog reports current choice")
        << 3 << u"ceil"_s << untouched << u""_s << true << 3 << u"ceil"_s;
    QTest::newRow("fraction cut toward zero") << 4 << u"round"_s << u"2.7"_s << u""_s << true << 2 << u"round"_s;
    QTest::newRow("places above range as typed") << 4 << u"round"_s << u"15"_s << u""_s << true << 15 << u"round"_s;
    QTest::newRow("places below range as typed") << 4 << u"round"_s << u"-5"_s << u""_s << true << -5 << u"round"_s;
    // An untouched box reports its clamped display, 15 shown as 10, while a typed 15 or -5 is
    // reported as typed.
    QTest::newRow("current places above range report clamped display")
        << 15 << u"round"_s << untouched << u""_s << true << 10 << u"round"_s;
    // A mode that matches no radio, such as "Round", checks none and is passed back unchanged
    // unless a radio is clicked.
    QTest::newRow("unknown mode checks nothing and stays")
        << 2 << u"Round"_s << untouched << u""_s << true << 2 << u"Round"_s;
    QTest::newRow("unknown mode replaced by clicked one")
        << 2 << u"Round"_s << untouched << u"mode_ceil"_s << true << 2 << u"ceil"_s;
    // Text that does not read keeps the dialog open and makes no call; the places and mode columns
    // are then unused.
    QTest::newRow("empty places keep dialog open")
        << 2 << u"round"_s << u""_s << u"mode_floor"_s << false << 0 << u""_s;
    QTest::newRow("letters keep dialog open") << 2 << u"round"_s << u"abc"_s << u""_s << false << 0 << u""_s;
}

void TestDialogs::decimal_dialog_ok()
{
    QFETCH(int, current_places);
    QFETCH(QString, current_mode);
    QFETCH(QString, typed);
    QFETCH(QString, clicked_mode);
    QFETCH(bool, applies);
    QFETCH(int, expected_places);
    QFETCH(QString, expected_mode);

    std::vector<PlacesChoice> calls;
    QPointer<DecimalPlacesDialog> dialog = new DecimalPlacesDialog(
        current_places, current_mode,
        [&calls](int places, QString mode) {
            calls.push_back({places, mode});
        },
        main_window_.get());
    // A dialog that stays open (a text that does not read) is closed here.
    const auto close = qScopeGuard([&dialog] {
        // The QPointer is null once a confirmed dialog has deleted itself, so only one left open
        // is closed.
        if (dialog)
            dialog->close();
    });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    const std::pair<QString, QString> modes[] = {
        {u"mode_round"_s, u"round"_s}, {u"mode_floor"_s, u"floor"_s}, {u"mode_ceil"_s, u"ceil"_s}};
    for (const auto& [name, value] : modes) {
        auto* radio = dialog->findChild<QRadioButton*>(name);
        QVERIFY(radio);
        // Only the radio of the current mode starts checked; for "Round" none is.
        QCOMPARE(radio->isChecked(), value == current_mode);
    }
    auto* spin_box = dialog->findChild<WholeNumberSpinBox*>(u"places_spin_box"_s);
    auto* ok_button = dialog->findChild<QPushButton*>(u"ok_button"_s);
    QVERIFY(spin_box && ok_button);
    type_into(spin_box, typed);
    if (!clicked_mode.isEmpty())
        click(dialog->findChild<QRadioButton*>(clicked_mode));
    click(ok_button);

    if (!applies) {
        QVERIFY(calls.empty());
        // A short wait, so that a close queued by the click would have run before the dialog is
        // checked to be still open.
        QTest::qWait(10);
        QVERIFY(!dialog.isNull());
        QVERIFY(dialog->isVisible());
        // The unreadable text stays as typed for the user to correct.
        QCOMPARE(spin_box->text(), typed);
        return;
    }
    QCOMPARE(calls.size(), size_t(1));
    QCOMPARE(calls[0].places, expected_places);
    QCOMPARE(calls[0].mode, expected_mode);
    QTRY_VERIFY(dialog.isNull());
    // With the dialog gone no modal widget is left for cleanup to find.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestDialogs::decimal_dialog_typed_number_replaces_the_shown_one()
{
    std::optional<int> applied;
    QPointer<DecimalPlacesDialog> dialog = new DecimalPlacesDialog(
        -1, u"round"_s, [&applied](int places, const QString&) { applied = places; }, main_window_.get());
    const auto close = qScopeGuard([&dialog] {
        if (dialog)
            dialog->close();
    });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* spin_box = dialog->findChild<QSpinBox*>(u"places_spin_box"_s);
    // One key press without selecting first: the shown -1 must give way, so the text is "2" alone.
    QTest::keyClick(spin_box, Qt::Key_2);
    QCOMPARE(spin_box->findChild<QLineEdit*>()->text(), u"2"_s);
    dialog->findChild<QPushButton*>(u"ok_button"_s)->click();
    // The dialog applies the 2 that is shown, not the -1 it opened with.
    QCOMPARE(applied, std::optional<int>(2));
}

void TestDialogs::spin_box_shows_ascii_minus_in_every_locale()
{
    const QLocale before;
    // The default locale is process-wide, so it is put back even when a check fails.
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    // Swedish uses a negative sign other than ASCII '-', which the next check makes sure of.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    QVERIFY(QLocale().negativeSign() != u"-"_s);  // the case that went wrong
    quillix::WholeNumberSpinBox spin_box(-1, 10, -1, 8);
    // The box shows ASCII '-' whatever the locale's own sign.
    QCOMPARE(spin_box.findChild<QLineEdit*>()->text(), u"-1"_s);
    QCOMPARE(spin_box.whole_number(), std::optional<int>(-1));
    // Text with the locale's own minus still reads as negative.
    spin_box.findChild<QLineEdit*>()->setText(QLocale().negativeSign() + u"3"_s);
    QCOMPARE(spin_box.whole_number(), std::optional<int>(-3));
}

void TestDialogs::toolkit_dialogs_speak_chinese()
{
    // The translators are installed on the application itself, so without the guard below they
    // would stay for later tests.
    QVERIFY(quillix::install_toolkit_translations(*QCoreApplication::instance(),
                                                  QLocale(QLocale::Chinese, QLocale::China)));
    const auto remove = qScopeGuard([] {
        // Every QTranslator child of the application is removed and deleted, leaving later tests
        // untranslated.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    });
    QColorDialog chooser;
    // Only a change from the English title is checked, not the wording that replaces it.
    QVERIFY2(chooser.windowTitle() != u"Select Color"_s, qPrintable(chooser.windowTitle()));
    QMessageBox box(QMessageBox::Warning, u"t"_s, u"x"_s, QMessageBox::Ok);
    // The '&' of a mnemonic is dropped before the comparison.
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove(u'&'), u"确定"_s);
}

void TestDialogs::about_dialog_shows_features_and_image_area()
{
    write_image(u"Calc.dat"_s, QSize(32, 32), "PNG");
    auto* dialog = new AboutDialog(main_window_.get());
    const auto close = qScopeGuard([dialog] { dialog->close(); });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QCOMPARE(dialog->windowTitle(), u"关于"_s);
    QVERIFY(!dialog->windowIcon().isNull());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->windowHandle()->transientParent(), main_window_->windowHandle());
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // The dialog has no push buttons at all.
    QVERIFY(dialog->findChildren<QPushButton*>().isEmpty());

    const QStringList lines = {
        u"一款专为财务牛马打造的快捷计算工具"_s,
        u""_s,
        u"基本功能："_s,
        u"- 仅支持四则运算！！"_s,
        u"- 表达式链式实时计算"_s,
        u"- 完整的计算过程显示"_s,
        u"- 支持千分位分节显示"_s,
        u"- 自定义表达式字体与颜色"_s,
        u"- 鼠标左键三连击快捷清空"_s,
        u"- 小数位数及舍入方式控制"_s,
        u"- 计算结果自动复制到剪贴板"_s,
        u"- 自动保存和恢复上次计算内容"_s,
        u""_s,
        QString(12, u' ') + u"欢迎微信扫码关注！"_s,
    };
    auto* features = dialog->findChild<QLabel*>(u"feature_label"_s);
    QVERIFY(features);
    // The label must hold these lines exactly, joined by '\n', the last one indented by twelve
    // blanks.
    QCOMPARE(features->text(), lines.join(u'\n'));
    // Plain text, so the '-' bullets and the blanks show as written.
    QCOMPARE(features->textFormat(), Qt::PlainText);
    QCOMPARE(features->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(features->contentsMargins(), QMargins(10, 5, 10, 5));

    // Everything shows whole inside the fixed size.
    auto* image_area = dialog->findChild<QWidget*>(u"image_area"_s);
    QVERIFY(image_area);
    QCOMPARE(image_area->size(), QSize(175, 175));
    // The label is at least as large as its size hint, so no line is cut.
    QVERIFY(features->width() >= features->sizeHint().width());
    QVERIFY(features->height() >= features->sizeHint().height());
    QVERIFY(dialog->rect().contains(features->geometry()));
    QVERIFY(dialog->rect().contains(image_area->geometry()));
    // The image area starts at least five pixels below the label's bottom edge and is centred
    // across the dialog.
    QVERIFY(image_area->y() >= features->geometry().bottom() + 5);
    QCOMPARE(image_area->geometry().center().x(), dialog->rect().center().x());
}

void TestDialogs::about_dialog_image_data()
{
    QTest::addColumn<QByteArray>("format");  // empty: garbage bytes; "none": no file
    QTest::addColumn<QSize>("image_size");
    QTest::addColumn<bool>("shows_image");

    // A missing file and bytes that decode as no image both give the fallback text.
    QTest::newRow("no file gives fallback text") << QByteArray("none") << QSize() << false;
    QTest::newRow("garbage gives fallback text") << QByteArray() << QSize() << false;
    QTest::newRow("small PNG at top centre") << QByteArray("PNG") << QSize(50, 40) << true;
    QTest::newRow("small PPM at top centre") << QByteArray("PPM") << QSize(50, 40) << true;
    // Larger than the 175-pixel area in both directions, so only part of it shows.
    QTest::newRow("large PNG clipped to area") << QByteArray("PNG") << QSize(400, 300) << true;
}

void TestDialogs::about_dialog_image()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, image_size);
    QFETCH(bool, shows_image);

    // An empty format writes bytes that no reader turns into an image; "none" writes no file.
    if (format.isEmpty())
        write_file(u"Varlen.dat"_s, "GIF89a but nothing after it");
    else if (format != "none")
        write_image(u"Varlen.dat"_s, image_size, format.constData());

    auto* dialog = new AboutDialog(main_window_.get());
    const auto close = qScopeGuard([dialog] { dialog->close(); });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* image_area = dialog->findChild<QWidget*>(u"image_area"_s);
    auto* image_label = dialog->findChild<QLabel*>(u"image_label"_s);
    QVERIFY(image_area && image_label);
    QCOMPARE(image_area->size(), QSize(175, 175));
    // The label covers the whole image area.
    QCOMPARE(image_label->geometry(), image_area->rect());

    // grab() renders the area as drawn, so the checks read real pixels.
    const QImage shown = image_area->grab().toImage();
    QCOMPARE(shown.size(), QSize(175, 175));
    const QRgb white = qRgb(255, 255, 255);
    const QRgb red = qRgb(255, 0, 0);
    // The fallback is grey centred text on white; white corners show nothing else was drawn there.
    if (!shows_image) {
        QCOMPARE(image_label->text(), u"微信公众号:Quillix\n\n未找到二维码数据文件"_s);
        QCOMPARE(image_label->alignment(), Qt::AlignCenter);
        QCOMPARE(image_label->palette().color(QPalette::WindowText), QColor(u"gray"_s));
        QCOMPARE(shown.pixel(0, 0), white);
        QCOMPARE(shown.pixel(174, 174), white);
        return;
    }
    QVERIFY(image_label->text().isEmpty());
    QCOMPARE(image_label->pixmap().size(), image_size);
    // Column 87 is the middle of 0 to 174; the image is anchored at top centre, so that top pixel
    // is red in every image row.
    QCOMPARE(shown.pixel(87, 0), red);
    const bool fills_width = image_size.width() >= 175;
    const bool fills_height = image_size.height() >= 175;
    // A 50 × 40 image leaves the left edge and the bottom centre white; a 400 × 300 one fills
    // both.
    QCOMPARE(shown.pixel(0, 0), fills_width ? red : white);
    QCOMPARE(shown.pixel(87, 174), fills_height ? red : white);
    if (!fills_width)
        QCOMPARE(shown.pixel((175 - image_size.width()) / 2 + 1, 1), red);
}

// A short job passes unseen; a longer one shows the window over the main
// window, which then takes no input. 取消, Escape and the close button
// cancel once; work past calling back offers no 取消.
void TestDialogs::progress_dialog_waits_then_cancels_once()
{
    int cancels = 0;
    auto dialog = std::make_unique<ProgressDialog>(u"导出PDF"_s, u"正在生成PDF…"_s, [&cancels] { ++cancels; },
                                                   main_window_.get());
    // Not shown at first; it appears by itself after a while, which QTRY_VERIFY waits for.
    QVERIFY(!dialog->isVisible());
    QTRY_VERIFY(dialog->isVisible());
    // Window modal: it blocks input to the main window, its parent, rather than to the whole
    // application.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(QApplication::activeModalWidget(), dialog.get());
    dialog->set_progress(1, 4);
    // One step of four shows as 250.
    QCOMPARE(dialog->findChild<QProgressBar*>()->value(), 250);
    auto* cancel = dialog->findChild<QPushButton*>(u"cancel_button"_s);
    QCOMPARE(cancel->text(), u"取消"_s);
    click(cancel);
    QCOMPARE(cancels, 1);
    // After the first cancel the button is disabled and the label says the job is being cancelled.
    QVERIFY(!cancel->isEnabled());
    QVERIFY(dialog->findChild<QLabel*>()->text().contains(u"正在取消"_s));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    dialog->close();
    // Escape and close after cancelling call back no more.
    QCOMPARE(cancels, 1);
    QVERIFY(dialog->isVisible());  // it goes with the job, not before
    // Deleting the dialog ends it here, since closing did not.
    dialog.reset();

    dialog = std::make_unique<ProgressDialog>(u"打印"_s, u"正在准备打印…"_s, [&cancels] { ++cancels; },
                                              main_window_.get());
    // show_now shows the dialog without the wait.
    dialog->show_now();
    QVERIFY(dialog->isVisible());
    // From here Escape must not cancel, and the new label replaces the old text.
    dialog->set_cancellable(false);
    dialog->set_label(u"正在发送到打印机…"_s);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QCOMPARE(cancels, 1);
    QCOMPARE(dialog->findChild<QLabel*>()->text(), u"正在发送到打印机…"_s);
}

// QTEST_MAIN builds a QApplication and runs the slots in declaration order, each between init and
// cleanup.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
