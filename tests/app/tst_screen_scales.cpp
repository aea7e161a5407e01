// The window on screens of other scales: on 1280×800 pixels at a scale of 2
// the window and its dialogs stay within the screen, and the totals bar is
// drawn at the ratio of the screen it is on. Runs on two offscreen screens:
// "scaled" (the first, 640×400 at a ratio of 2) and "wide" (at 1).

#include "test_home.h"
#include "window/calculator_app.h"
#include "ui/totals_bar.h"
#include "calculator_app_access.h"
#include "modal_guard.h"

#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace quillix;

namespace {

QScreen* screen_named(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

const QString TOTALS = QStringLiteral("全部　合计 12,345.67　计数 5　平均 2,469.13");

// A bar alone in its window on `screen`, given its text there: its images
// are first drawn at that screen's ratio.
std::unique_ptr<TotalsBar> bar_on(QScreen* screen)
{
    auto bar = std::make_unique<TotalsBar>();
    bar->set_text_font(QFont(QStringLiteral("DejaVu Sans"), 20));
    bar->setFixedSize(420, 40);
    bar->move(screen->geometry().topLeft() + QPoint(20, 20));
    bar->show();
    if (!QTest::qWaitForWindowExposed(bar.get()) || bar->screen() != screen)
        return nullptr;
    bar->set_text(TOTALS);
    return bar;
}

// The bar as drawn at a ratio of 2 from the start: given its text before it
// is ever painted, while the primary screen (its screen until shown) is the
// one of ratio 2, and rendered at that ratio. It owes nothing to re-stamping.
QImage drawn_at_two()
{
    TotalsBar bar;
    bar.set_text_font(QFont(QStringLiteral("DejaVu Sans"), 20));
    bar.setFixedSize(420, 40);
    bar.set_text(TOTALS);
    QImage image(bar.size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    bar.render(&image);
    return image;
}

QImage grab_of(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

using OpenDialog = std::function<void(CalculatorApp&)>;
Q_DECLARE_METATYPE(OpenDialog)

class TstScreenScales : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void window_stays_within_a_scaled_screen();
    void window_shrinks_onto_a_smaller_screen();
    void dialogs_stay_within_a_scaled_screen_data();
    void dialogs_stay_within_a_scaled_screen();
    void bar_is_drawn_at_the_ratio_it_is_painted_at_data();
    void bar_is_drawn_at_the_ratio_it_is_painted_at();

private:
    void start_app()
    {
        root = std::make_unique<QWidget>();
        app = std::make_unique<CalculatorApp>(root.get(), AppServices{});
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }

    QTemporaryDir home_;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
};

void TstScreenScales::initTestCase()
{
    QVERIFY(home_.isValid());
    quillix::testing::use_home_folder(home_.path());
    QVERIFY(screen_named(QStringLiteral("scaled")));
    QVERIFY(screen_named(QStringLiteral("wide")));
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("scaled"));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

void TstScreenScales::cleanup()
{
    quillix::testing::fail_on_open_modal_widget();
    app.reset();
    root.reset();
}

// At 600×400 with its frame the window was taller than the screen and its
// totals bar fell off it. Once the frame is known the window takes all the
// height there is, not a guess's less.
void TstScreenScales::window_stays_within_a_scaled_screen()
{
    start_app();
    const QRect available = root->screen()->availableGeometry();
    QTRY_COMPARE(root->frameGeometry().height(), available.height());
    QVERIFY(root->frameGeometry().width() <= available.width());
    QCOMPARE(root->width(), 600);
    const TotalsBar* bar = CalculatorAppTestAccess::totals_bar(*app);
    QVERIFY(bar->isVisible());
    QVERIFY(root->rect().contains(QRect(bar->mapTo(root.get(), QPoint(0, 0)), bar->size())));
}

// Made large on the wide screen and moved to the scaled one, the window
// shrinks to that screen's area instead of reaching past it.
void TstScreenScales::window_shrinks_onto_a_smaller_screen()
{
    start_app();
    QScreen* scaled = screen_named(QStringLiteral("scaled"));
    QScreen* wide = screen_named(QStringLiteral("wide"));
    QTRY_COMPARE(root->frameGeometry().height(), scaled->availableGeometry().height());

    root->move(wide->availableGeometry().topLeft() + QPoint(10, 10));
    QTRY_COMPARE(root->screen(), wide);
    // Taller than the scaled screen, with its middle on it once moved there.
    root->resize(620, 700);
    QTRY_COMPARE(root->size(), QSize(620, 700));

    root->move(scaled->availableGeometry().topLeft());
    QTRY_COMPARE(root->screen(), scaled);
    const QRect available = scaled->availableGeometry();
    QTRY_VERIFY(root->frameGeometry().height() <= available.height());
    QVERIFY(root->frameGeometry().width() <= available.width());
}

void TstScreenScales::dialogs_stay_within_a_scaled_screen_data()
{
    QTest::addColumn<OpenDialog>("open");

    QTest::newRow("font dialog") << OpenDialog([](CalculatorApp& calculator) { calculator.change_font(); });
    QTest::newRow("decimal places dialog")
        << OpenDialog([](CalculatorApp& calculator) { calculator.set_decimal_places(); });
    QTest::newRow("about dialog") << OpenDialog([](CalculatorApp& calculator) { calculator.show_about(); });
}

void TstScreenScales::dialogs_stay_within_a_scaled_screen()
{
    QFETCH(OpenDialog, open);
    start_app();
    open(*app);
    QDialog* dialog = root->findChild<QDialog*>();
    QVERIFY(dialog);
    const auto close_dialog = qScopeGuard([dialog] { dialog->close(); });
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect available = dialog->screen()->availableGeometry();
    QTRY_VERIFY(dialog->frameGeometry().height() <= available.height());
    QVERIFY(dialog->frameGeometry().width() <= available.width());
}

void TstScreenScales::bar_is_drawn_at_the_ratio_it_is_painted_at_data()
{
    QTest::addColumn<bool>("moved");

    QTest::newRow("window moved to a screen of ratio 2") << true;
    QTest::newRow("rendered into an image of ratio 2") << false;
}

// Compares with a bar drawn at ratio 2 from the start: a bar first drawn at
// ratio 1 must not show its old images scaled up, nor keep the new ones once
// back.
void TstScreenScales::bar_is_drawn_at_the_ratio_it_is_painted_at()
{
    QFETCH(bool, moved);
    QScreen* scaled = screen_named(QStringLiteral("scaled"));
    QScreen* wide = screen_named(QStringLiteral("wide"));

    const QImage at_two = drawn_at_two();
    const std::unique_ptr<TotalsBar> shown_at_two = bar_on(scaled);
    QVERIFY(shown_at_two);
    QVERIFY(grab_of(*shown_at_two) == at_two);

    const std::unique_ptr<TotalsBar> bar = bar_on(wide);
    QVERIFY(bar);
    const QImage at_one = grab_of(*bar);
    QCOMPARE(at_one.devicePixelRatio(), 1.0);

    if (moved) {
        bar->move(scaled->geometry().topLeft() + QPoint(20, 20));
        QTRY_COMPARE(bar->screen(), scaled);
        QVERIFY(grab_of(*bar) == at_two);
        bar->move(wide->geometry().topLeft() + QPoint(20, 20));
        QTRY_COMPARE(bar->screen(), wide);
    } else {
        QImage image(bar->size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2);
        bar->render(&image);
        QVERIFY(image == at_two);
    }
    QVERIFY(grab_of(*bar) == at_one);
}

QTEST_MAIN(TstScreenScales)
#include "tst_screen_scales.moc"
