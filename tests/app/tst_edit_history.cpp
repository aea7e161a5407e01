// The undo history's book-keeping: which changes make one step, what an undo
// and a redo give back, and its bounds.

#include "app/edit_history.h"

#include <QtTest>

using namespace quillix;

namespace {

LinesChange change(int first, const QString& old_line, const QString& new_line)
{
    return LinesChange{first, {old_line}, {new_line}};
}

QStringList new_lines(const Replay& replay)
{
    QStringList lines;
    for (const LinesChange& c : replay.changes)
        lines << c.new_lines.join(u'|');
    return lines;
}

}  // namespace

class TstEditHistory : public QObject {
    Q_OBJECT

private slots:
    void a_step_is_everything_between_two_actions();
    void background_work_joins_its_step_while_it_is_the_newest();
    void something_new_ends_the_redo();
    void an_action_that_changed_nothing_is_no_step();
    void oldest_steps_go_past_the_bounds();
};

void TstEditHistory::a_step_is_everything_between_two_actions()
{
    EditHistory history;
    history.begin_step(CursorPlace{1, 1});
    history.record(change(0, QStringLiteral("1"), QStringLiteral("12")));  // the key
    history.record(change(0, QStringLiteral("12"), QStringLiteral("12=12")));  // its pass
    const std::optional<Replay> undo = history.undo(CursorPlace{2, 2});
    QVERIFY(undo);
    // Taken back newest first, each change giving the lines it replaced.
    QCOMPARE(new_lines(*undo), (QStringList{"12", "1"}));
    QCOMPARE(undo->cursor->position, 1);
    QVERIFY(!history.can_undo());
    const std::optional<Replay> redo = history.redo(CursorPlace{1, 1});
    QVERIFY(redo);
    QCOMPARE(new_lines(*redo), (QStringList{"12", "12=12"}));
    QCOMPARE(redo->cursor->position, 2);
}

void TstEditHistory::background_work_joins_its_step_while_it_is_the_newest()
{
    EditHistory history;
    history.begin_step(CursorPlace{}, EditHistory::StepKind::Background);
    history.record(change(0, QStringLiteral("1000"), QStringLiteral("1,000")));
    history.end_step(CursorPlace{});
    history.record(change(5, QStringLiteral("2000"), QStringLiteral("2,000")));  // a slice in idle time
    QCOMPARE(history.steps(), 1);
    history.begin_step(CursorPlace{});  // the user types meanwhile
    history.record(change(1, QStringLiteral("7"), QStringLiteral("7=7")));
    history.record(change(9, QStringLiteral("3000"), QStringLiteral("3,000")));  // the next slice
    history.end_step(CursorPlace{});
    QCOMPARE(history.steps(), 2);
    history.record(change(10, QStringLiteral("4000"), QStringLiteral("4,000")));
    QCOMPARE(history.steps(), 3);
}

void TstEditHistory::something_new_ends_the_redo()
{
    EditHistory history;
    history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral(""), QStringLiteral("1")));
    QVERIFY(history.undo(CursorPlace{}));
    QVERIFY(history.can_redo());
    history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral(""), QStringLiteral("2")));
    QVERIFY(!history.can_redo());
}

void TstEditHistory::an_action_that_changed_nothing_is_no_step()
{
    EditHistory history;
    history.begin_step(CursorPlace{});
    history.begin_step(CursorPlace{});
    history.end_step(CursorPlace{});
    QCOMPARE(history.steps(), 0);
    QVERIFY(!history.undo(CursorPlace{}));
}

void TstEditHistory::oldest_steps_go_past_the_bounds()
{
    EditHistory history;
    for (int i = 0; i < EditHistory::MAX_STEPS + 10; ++i) {
        history.begin_step(CursorPlace{});
        history.record(change(0, QString::number(i), QString::number(i + 1)));
    }
    history.end_step(CursorPlace{});
    QCOMPARE(history.steps(), EditHistory::MAX_STEPS);

    // A step of more text than the bound sends every older one away, and
    // stays itself: the newest can always be undone.
    const QString huge(EditHistory::MAX_BYTES / 2, u'1');
    history.begin_step(CursorPlace{});
    history.record(LinesChange{0, {QString()}, {huge}});
    history.end_step(CursorPlace{});
    QCOMPARE(history.steps(), 1);
    QVERIFY(history.undo(CursorPlace{}));
}

QTEST_GUILESS_MAIN(TstEditHistory)
#include "tst_edit_history.moc"
