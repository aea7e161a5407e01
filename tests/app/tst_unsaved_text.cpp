// Text not yet saved when its files cannot be written: the recovery file
// failing while the user types, the settings file failing at the close, and
// a run that must end without asking anyone. Files fail for real, as they do
// for root too: a folder stands where a file is to be written.

#include "test_home.h"
#include "window/calculator_app.h"
#include "recovered_text.h"
#include "window/context_menu.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"
#include "ui/text_area.h"
#include "calculator_app_access.h"
#include "file_bytes.h"
#include "modal_guard.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <optional>

using namespace quillix;

namespace {

// Where the text goes when the user picks "另存为...".
enum class SaveAsAnswer { Cancel, Writable, Unwritable };

}  // namespace

class TstUnsavedText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recovery_failure_is_told_once_until_writes_succeed();
    void failed_close_keeps_the_window_and_asks_data();
    void failed_close_keeps_the_window_and_asks();
    void end_without_asking_keeps_the_text_somewhere_data();
    void end_without_asking_keeps_the_text_somewhere();
    void end_without_asking_lets_an_open_question_go();
    void failed_switch_save_is_told_once_it_comes_back();
    void close_after_a_switch_saves_the_newest_text();
    void switch_failure_waiting_at_the_close_is_not_told_twice();

private:
    TextArea* area() const { return CalculatorAppTestAccess::text_area(*app); }
    QString text() const { return area()->toPlainText(); }
    QString settings_path() const { return home_.filePath(QStringLiteral("calculator_settings.ini")); }
    QString recovery_path() const { return settings_path() + QStringLiteral(".recovery"); }
    std::optional<QString> recovered_text() const
    {
        return quillix::testing::recovered_text(quillix::testing::read_bytes(recovery_path()));
    }
    std::optional<QString> saved_text() const
    {
        AppOptions read;
        const LoadOutcome outcome = read_settings_file(settings_path(), read);
        if (outcome.status != LoadStatus::Loaded)
            return std::nullopt;
        return outcome.last_content;
    }
    // The notice shown in the window, if any.
    QString notice() const
    {
        for (const QLabel* label : root->findChildren<QLabel*>()) {
            if (label->isVisibleTo(root.get()) && label->text().contains(QStringLiteral("恢复文件")))
                return label->text();
        }
        return {};
    }
    void start_app();
    void switch_auto_copy() const
    {
        CalculatorAppTestAccess::menu(*app).action(MenuCommand::ToggleAutoCopy)->trigger();
    }

    QTemporaryDir home_;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
    AppServices services;
    QList<MessageBoxRequest> messages;
};

void TstUnsavedText::initTestCase()
{
    QVERIFY(home_.isValid());
    quillix::testing::use_home_folder(home_.path());
}

void TstUnsavedText::init()
{
    QDir(settings_path()).removeRecursively();
    QDir(recovery_path()).removeRecursively();
    QFile::remove(settings_path());
    QFile::remove(recovery_path());
    messages.clear();
    services = AppServices();
    services.show_message = [this](QWidget*, const MessageBoxRequest& request) { messages.append(request); };
}

void TstUnsavedText::start_app()
{
    root = std::make_unique<QWidget>();
    app = std::make_unique<CalculatorApp>(root.get(), services);
    root->show();
    QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    area()->setFocus();
}

void TstUnsavedText::cleanup()
{
    quillix::testing::fail_on_open_modal_widget();
    app.reset();
    root.reset();
}

// No box at every retry: one notice in the window, for as long as the text
// is not kept, gone once it is again.
void TstUnsavedText::recovery_failure_is_told_once_until_writes_succeed()
{
    start_app();
    // A folder where the file goes: renaming the written file over it fails.
    QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("calculator_settings.ini.recovery")));
    QTest::keyClicks(area(), QStringLiteral("1+1"));
    QTRY_VERIFY(!notice().isEmpty());
    QVERIFY2(notice().startsWith(QStringLiteral("无法写入恢复文件")), qPrintable(notice()));
    QTest::keyClicks(area(), QStringLiteral("+1"));
    QTest::qWait(2 * RecoveryKeeper::PAUSE_MS);
    QVERIFY(!notice().isEmpty());
    QVERIFY(messages.isEmpty());

    QVERIFY(QDir(recovery_path()).removeRecursively());
    QTest::keyClicks(area(), QStringLiteral("+1"));
    QTRY_COMPARE(recovered_text(), std::optional<QString>(QStringLiteral("1+1+1+1=4")));
    QTRY_VERIFY(notice().isEmpty());
    QVERIFY(messages.isEmpty());
}

void TstUnsavedText::failed_close_keeps_the_window_and_asks_data()
{
    // The user's answers to the question, in turn.
    QTest::addColumn<QList<int>>("choices");
    // The answers to the second question before quitting without saving.
    QTest::addColumn<QList<bool>>("confirmations");
    QTest::addColumn<int>("save_as");
    // The folder in the settings file's place goes before the first retry.
    QTest::addColumn<bool>("fixed_before_retry");
    // The window is closed again while the question is open.
    QTest::addColumn<bool>("closed_again");
    QTest::addColumn<bool>("closes");

    using Choices = QList<int>;
    const int retry = int(FailedCloseChoice::Retry);
    const int save_as = int(FailedCloseChoice::SaveAs);
    const int quit = int(FailedCloseChoice::QuitWithoutSaving);
    const int keep_open = int(FailedCloseChoice::KeepOpen);
    const int cancel = int(SaveAsAnswer::Cancel);
    QTest::newRow("cancel keeps the window") << Choices{keep_open} << QList<bool>{} << cancel << false << false
                                             << false;
    QTest::newRow("a retry that works saves and closes")
        << Choices{retry} << QList<bool>{} << cancel << true << false << true;
    QTest::newRow("a retry that fails asks again")
        << Choices{retry, keep_open} << QList<bool>{} << cancel << false << false << false;
    QTest::newRow("save as writes the text and closes")
        << Choices{save_as} << QList<bool>{} << int(SaveAsAnswer::Writable) << false << false << true;
    QTest::newRow("a save as that fails tells why and asks again")
        << Choices{save_as, keep_open} << QList<bool>{} << int(SaveAsAnswer::Unwritable) << false << false << false;
    QTest::newRow("a cancelled save as asks again")
        << Choices{save_as, keep_open} << QList<bool>{} << cancel << false << false << false;
    QTest::newRow("quitting without saving takes a second yes")
        << Choices{quit, quit} << QList<bool>{false, true} << cancel << false << false << true;
    QTest::newRow("a second close waits for the question")
        << Choices{keep_open} << QList<bool>{} << cancel << false << true << false;
}

void TstUnsavedText::failed_close_keeps_the_window_and_asks()
{
    QFETCH(QList<int>, choices);
    QFETCH(QList<bool>, confirmations);
    QFETCH(int, save_as);
    QFETCH(bool, fixed_before_retry);
    QFETCH(bool, closed_again);
    QFETCH(bool, closes);

    // A folder where the settings file should be cannot be replaced, even
    // by root.
    QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("calculator_settings.ini")));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString text_file = elsewhere.filePath(QStringLiteral("figures.txt"));
    QVERIFY(quillix::testing::write_bytes(elsewhere.filePath(QStringLiteral("a file")), "x"));

    QList<MessageBoxRequest> questions;
    int open_after_second_close = 0;
    services.ask_failed_close = [&](QWidget*, const QString& title, const QString& question) {
        questions.append({MessageBoxRequest::Kind::Error, title, question});
        if (closed_again) {
            root->close();
            open_after_second_close += root->isVisible() ? 1 : 0;
        }
        const auto choice = FailedCloseChoice(choices.value(questions.size() - 1, int(FailedCloseChoice::KeepOpen)));
        if (choice == FailedCloseChoice::Retry && fixed_before_retry)
            QDir(settings_path()).removeRecursively();
        return choice;
    };
    QStringList confirmation_titles;
    services.confirm_quit_without_saving = [&](QWidget*, const QString& title, const QString&) {
        confirmation_titles.append(title);
        return confirmations.value(confirmation_titles.size() - 1, false);
    };
    services.choose_text_file = [&](QWidget*, const QString&, const QString&) {
        switch (SaveAsAnswer(save_as)) {
        case SaveAsAnswer::Cancel:
            return QString();
        case SaveAsAnswer::Writable:
            return text_file;
        case SaveAsAnswer::Unwritable:
            return elsewhere.filePath(QStringLiteral("a file/figures.txt"));  // inside a file
        }
        return QString();
    };
    start_app();
    QTest::keyClicks(area(), QStringLiteral("1+1"));
    QTRY_COMPARE(recovered_text(), std::optional<QString>(QStringLiteral("1+1=2")));
    // Typed just before the close, still waiting for its recovery write.
    QTest::keyClick(area(), Qt::Key_Return);
    QTest::keyClicks(area(), QStringLiteral("3*4"));
    const QString last_text = QStringLiteral("1+1=2\n3×4=12");

    QCOMPARE(root->close(), closes);
    QCOMPARE(root->isVisible(), !closes);
    QCOMPARE(questions.size(), choices.size());
    QCOMPARE(questions.first().title, QStringLiteral("保存失败"));
    QVERIFY2(questions.first().text.startsWith(QStringLiteral("无法保存设置：")), qPrintable(questions.first().text));
    QCOMPARE(confirmation_titles, QStringList(confirmations.size(), QStringLiteral("不保存退出")));
    QCOMPARE(open_after_second_close, closed_again ? 1 : 0);
    if (fixed_before_retry) {
        QCOMPARE(saved_text(), std::optional<QString>(last_text));
        QVERIFY(!QFile::exists(recovery_path()));
        return;
    }
    // Whatever else happened, the recovery file holds the last text, for the
    // next start.
    QVERIFY(QFileInfo(settings_path()).isDir());
    QCOMPARE(recovered_text(), std::optional<QString>(last_text));
    if (SaveAsAnswer(save_as) == SaveAsAnswer::Writable)
        QCOMPARE(quillix::testing::read_bytes(text_file), last_text.toUtf8());
    if (SaveAsAnswer(save_as) == SaveAsAnswer::Unwritable) {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().title, QStringLiteral("另存为"));
        QVERIFY2(messages.first().text.startsWith(QStringLiteral("无法写入文件 ")), qPrintable(messages.first().text));
    } else {
        QVERIFY(messages.isEmpty());
    }
}

void TstUnsavedText::end_without_asking_keeps_the_text_somewhere_data()
{
    QTest::addColumn<bool>("settings_fail");
    QTest::addColumn<bool>("recovery_fails");
    QTest::newRow("both files written: the settings keep it") << false << false;
    QTest::newRow("settings unwritable: the recovery file keeps it") << true << false;
    QTest::newRow("recovery unwritable: the settings keep it") << false << true;
}

// No box, whatever fails: the text ends in the settings file, and else in the
// recovery file, for the next start.
void TstUnsavedText::end_without_asking_keeps_the_text_somewhere()
{
    QFETCH(bool, settings_fail);
    QFETCH(bool, recovery_fails);
    if (settings_fail)
        QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("calculator_settings.ini")));
    start_app();
    if (recovery_fails)
        QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("calculator_settings.ini.recovery")));
    QTest::keyClicks(area(), QStringLiteral("6*7"));
    app->end_without_asking();
    QVERIFY(messages.isEmpty());
    if (settings_fail) {
        QCOMPARE(recovered_text(), std::optional<QString>(QStringLiteral("6×7=42")));
    } else {
        QCOMPARE(saved_text(), std::optional<QString>(QStringLiteral("6×7=42")));
        QVERIFY(!QFileInfo(recovery_path()).isFile());
    }
}

// A signal that arrives while the close's question waits ends the run: the
// question lets the window go.
void TstUnsavedText::end_without_asking_lets_an_open_question_go()
{
    QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("calculator_settings.ini")));
    services.ask_failed_close = [this](QWidget*, const QString&, const QString&) {
        app->end_without_asking();
        return FailedCloseChoice::KeepOpen;
    };
    start_app();
    QTest::keyClicks(area(), QStringLiteral("6*7"));
    QVERIFY(root->close());
    QCOMPARE(recovered_text(), std::optional<QString>(QStringLiteral("6×7=42")));
    QVERIFY(messages.isEmpty());
}

// Switches are saved on the writer's thread: the box comes once the write
// has failed, once for a burst of switches, and the option stays switched.
void TstUnsavedText::failed_switch_save_is_told_once_it_comes_back()
{
    start_app();
    QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("calculator_settings.ini")));
    switch_auto_copy();
    switch_auto_copy();
    switch_auto_copy();
    QVERIFY(messages.isEmpty());
    CalculatorAppTestAccess::finish_settings_writes(*app);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().kind, MessageBoxRequest::Kind::Error);
    QCOMPARE(messages.first().title, QStringLiteral("保存失败"));
    QVERIFY2(messages.first().text.startsWith(QStringLiteral("无法保存设置：")), qPrintable(messages.first().text));
    QVERIFY(!CalculatorAppTestAccess::options(*app).auto_copy_result);
}

// A switch's write may still wait or run when the window closes: the close
// writes after it, so the file ends with the text typed after the switch.
void TstUnsavedText::close_after_a_switch_saves_the_newest_text()
{
    start_app();
    QTest::keyClicks(area(), QStringLiteral("1+1"));
    switch_auto_copy();
    QTest::keyClick(area(), Qt::Key_Return);
    QTest::keyClicks(area(), QStringLiteral("3*4"));
    QVERIFY(root->close());
    QCOMPARE(saved_text(), std::optional<QString>(QStringLiteral("1+1=2\n3×4=12")));
    AppOptions read;
    (void)read_settings_file(settings_path(), read);
    QVERIFY(!read.auto_copy_result);
    QVERIFY(messages.isEmpty());
}

// The close asks about its own failed save; the switch's failure, still on
// its way back, is not told beside it.
void TstUnsavedText::switch_failure_waiting_at_the_close_is_not_told_twice()
{
    QStringList questions;
    services.ask_failed_close = [&questions](QWidget*, const QString& title, const QString&) {
        questions.append(title);
        return FailedCloseChoice::KeepOpen;
    };
    start_app();
    QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("calculator_settings.ini")));
    switch_auto_copy();
    QVERIFY(!root->close());
    CalculatorAppTestAccess::finish_settings_writes(*app);
    QCoreApplication::processEvents();
    QCOMPARE(questions, QStringList{QStringLiteral("保存失败")});
    QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
}

QTEST_MAIN(TstUnsavedText)
#include "tst_unsaved_text.moc"
