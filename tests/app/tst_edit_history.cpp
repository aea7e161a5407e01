// The undo history's book-keeping: which changes make one step, where the
// changes of work in idle time go, what an undo and a redo give back, when a
// replay can be made, and the history's bounds.

#include "sheet/edit_history.h"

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
        lines << QString::number(c.first) + u':' + c.new_lines.join(u'|');
    return lines;
}

std::optional<Replay> undo(EditHistory& history)
{
    std::optional<Replay> replay = history.next_undo(CursorPlace{});
    if (replay)
        history.commit_undo(CursorPlace{});
    return replay;
}

std::optional<Replay> redo(EditHistory& history)
{
    std::optional<Replay> replay = history.next_redo(CursorPlace{});
    if (replay)
        history.commit_redo();
    return replay;
}

}  // namespace

class TstEditHistory : public QObject {
    Q_OBJECT

private slots:
    void a_step_is_everything_between_two_actions();
    void background_work_joins_the_step_that_started_it();
    void background_work_is_taken_back_through_newer_steps_data();
    void background_work_is_taken_back_through_newer_steps();
    void background_work_that_meets_a_newer_change_goes_to_the_newest_step();
    void background_work_leaves_the_redo();
    void something_new_ends_the_redo();
    void an_action_that_changed_nothing_is_no_step();
    void a_step_with_a_payload_is_a_step();
    void nothing_moves_until_a_replay_is_committed();
    void replay_applies_only_to_the_lines_it_recorded_data();
    void replay_applies_only_to_the_lines_it_recorded();
    void oldest_steps_go_past_the_bounds();
};

void TstEditHistory::a_step_is_everything_between_two_actions()
{
    EditHistory history;
    history.begin_step(CursorPlace{1, 1});
    history.record(change(0, QStringLiteral("1"), QStringLiteral("12")));  // the key
    history.record(change(0, QStringLiteral("12"), QStringLiteral("12=12")));  // its pass
    const std::optional<Replay> undone = history.next_undo(CursorPlace{2, 2});
    QVERIFY(undone);
    // Taken back newest first, each change giving the lines it replaced.
    QCOMPARE(new_lines(*undone), (QStringList{"0:12", "0:1"}));
    QCOMPARE(undone->cursor->position, 1);
    history.commit_undo(CursorPlace{2, 2});
    QCOMPARE(history.steps_to_undo(), 0);
    const std::optional<Replay> redone = redo(history);
    QVERIFY(redone);
    QCOMPARE(new_lines(*redone), (QStringList{"0:12", "0:12=12"}));
    QCOMPARE(redone->cursor->position, 2);
}

// A paste's lines get their results in idle time, while the user goes on
// with other steps: the results are the paste's, not those steps'.
void TstEditHistory::background_work_joins_the_step_that_started_it()
{
    EditHistory history;
    const StepId paste = history.begin_step(CursorPlace{});
    history.record(LinesChange{0, {QString()}, {QStringLiteral("1+1"), QStringLiteral("2+2")}});
    history.record(change(0, QStringLiteral("1+1"), QStringLiteral("1+1=2")), paste);
    history.begin_step(CursorPlace{});  // an arrow key: nothing changes
    history.record(change(1, QStringLiteral("2+2"), QStringLiteral("2+2=4")), paste);
    history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral("1+1=2"), QStringLiteral("1+1=2 ")));  // a key
    history.begin_step(CursorPlace{});  // the next action ends the step
    QCOMPARE(history.steps(), 2);

    QCOMPARE(new_lines(*undo(history)), (QStringList{"0:1+1=2"}));
    QCOMPARE(new_lines(*undo(history)), (QStringList{"1:2+2", "0:1+1", "0:"}));
    QCOMPARE(history.steps_to_undo(), 0);
}

void TstEditHistory::background_work_is_taken_back_through_newer_steps_data()
{
    QTest::addColumn<LinesChange>("newer");  // the user's change after the step
    QTest::addColumn<int>("written");  // the line the work writes, as the text then stands
    QTest::addColumn<int>("recorded");  // where the step keeps it

    QTest::newRow("a line inserted above")
        << LinesChange{2, {QStringLiteral("c")}, {QStringLiteral("c"), QStringLiteral("x")}} << 6 << 5;
    QTest::newRow("lines deleted above")
        << LinesChange{1, {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, {QStringLiteral("b")}}
        << 3 << 5;
    QTest::newRow("a line changed below") << change(7, QStringLiteral("h"), QStringLiteral("hh")) << 5 << 5;
    QTest::newRow("a line changed right above") << change(4, QStringLiteral("e"), QStringLiteral("ee")) << 5 << 5;
}

void TstEditHistory::background_work_is_taken_back_through_newer_steps()
{
    QFETCH(LinesChange, newer);
    QFETCH(int, written);
    QFETCH(int, recorded);
    EditHistory history;
    const StepId owner = history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral("a"), QStringLiteral("A")));
    history.begin_step(CursorPlace{});
    history.record(newer);
    history.record(change(written, QStringLiteral("5+5"), QStringLiteral("5+5=10")), owner);
    history.begin_step(CursorPlace{});

    // Undoing the newer step first finds the line where it was written.
    const std::optional<Replay> newest = undo(history);
    QCOMPARE(newest->changes.size(), std::size_t(1));
    const std::optional<Replay> owners = undo(history);
    QCOMPARE(new_lines(*owners), (QStringList{QStringLiteral("%1:5+5").arg(recorded), "0:a"}));
}

// Where the work meets a line a newer step changed, it cannot be taken back
// through that step; it is kept by the newest step, in the lines as they
// stand, so that nothing is lost and every replay finds its lines.
void TstEditHistory::background_work_that_meets_a_newer_change_goes_to_the_newest_step()
{
    EditHistory history;
    const StepId owner = history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral("a"), QStringLiteral("A")));
    history.begin_step(CursorPlace{});
    history.record(LinesChange{3, {QStringLiteral("d")}, {QStringLiteral("d"), QStringLiteral("2+2")}});
    history.begin_step(CursorPlace{});
    history.record(change(9, QStringLiteral("j"), QStringLiteral("jj")));
    history.record(change(4, QStringLiteral("2+2"), QStringLiteral("2+2=4")), owner);
    history.begin_step(CursorPlace{});

    QCOMPARE(new_lines(*undo(history)), (QStringList{"4:2+2", "9:j"}));
    QCOMPARE(new_lines(*undo(history)), (QStringList{"3:d"}));
    QCOMPARE(new_lines(*undo(history)), (QStringList{"0:a"}));

    // An owner that is gone leaves the change with the newest step too.
    EditHistory gone;
    gone.begin_step(CursorPlace{});
    gone.record(change(0, QStringLiteral("a"), QStringLiteral("A")));
    gone.record(change(1, QStringLiteral("1+1"), QStringLiteral("1+1=2")), StepId{99});
    gone.begin_step(CursorPlace{});
    QCOMPARE(new_lines(*undo(gone)), (QStringList{"1:1+1", "0:a"}));
}

// Work in idle time is no new action of the user's: what was undone can
// still be done again.
void TstEditHistory::background_work_leaves_the_redo()
{
    EditHistory history;
    const StepId paste = history.begin_step(CursorPlace{});
    history.record(LinesChange{0, {QString()}, {QStringLiteral("1+1"), QStringLiteral("2+2")}});
    history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral("1+1"), QStringLiteral("1+1 ")));
    QVERIFY(undo(history));
    history.record(change(1, QStringLiteral("2+2"), QStringLiteral("2+2=4")), paste);
    QVERIFY(history.next_redo(CursorPlace{}));
    QCOMPARE(new_lines(*redo(history)), (QStringList{"0:1+1 "}));
    QCOMPARE(new_lines(*undo(history)), (QStringList{"0:1+1"}));
    QCOMPARE(new_lines(*undo(history)), (QStringList{"1:2+2", "0:"}));
}

void TstEditHistory::something_new_ends_the_redo()
{
    EditHistory history;
    history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral(""), QStringLiteral("1")));
    QVERIFY(undo(history));
    QVERIFY(history.next_redo(CursorPlace{}));
    history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral(""), QStringLiteral("2")));
    QVERIFY(!history.next_redo(CursorPlace{}));

    // An option change no line follows is something new all the same.
    QVERIFY(undo(history));
    QVERIFY(history.next_redo(CursorPlace{}));
    const StepId option_change = history.begin_step(CursorPlace{});
    history.set_payload(option_change, QStringLiteral("places 2"));
    QVERIFY(!history.next_redo(CursorPlace{}));
}

void TstEditHistory::an_action_that_changed_nothing_is_no_step()
{
    EditHistory history;
    history.begin_step(CursorPlace{});
    history.begin_step(CursorPlace{});
    history.begin_step(CursorPlace{});
    QCOMPARE(history.steps(), 0);
    QVERIFY(!history.next_undo(CursorPlace{}));
}

// An option change is a step even while its text waits for idle time.
void TstEditHistory::a_step_with_a_payload_is_a_step()
{
    EditHistory history;
    const StepId step = history.begin_step(CursorPlace{});
    history.set_payload(step, QStringLiteral("separators on"));
    history.begin_step(CursorPlace{});
    QCOMPARE(history.steps(), 1);
    const std::optional<Replay> undone = undo(history);
    QCOMPARE(undone->step, step);
    QCOMPARE(std::any_cast<QString>(undone->payload), QStringLiteral("separators on"));
    history.set_payload(step, QStringLiteral("separators on, lines left"));
    QCOMPARE(std::any_cast<QString>(redo(history)->payload), QStringLiteral("separators on, lines left"));
}

// A replay that cannot be made must leave the history where it was.
void TstEditHistory::nothing_moves_until_a_replay_is_committed()
{
    EditHistory history;
    history.begin_step(CursorPlace{});
    history.record(change(0, QStringLiteral("1"), QStringLiteral("2")));
    QVERIFY(history.next_undo(CursorPlace{}));
    QVERIFY(history.next_undo(CursorPlace{}));
    QCOMPARE(history.steps(), 1);
    QVERIFY(!history.next_redo(CursorPlace{}));
    history.commit_undo(CursorPlace{});
    QVERIFY(history.next_redo(CursorPlace{}));
    QVERIFY(history.next_redo(CursorPlace{}));
    QCOMPARE(history.steps(), 0);
}

void TstEditHistory::replay_applies_only_to_the_lines_it_recorded_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<std::vector<LinesChange>>("changes");
    QTest::addColumn<bool>("applies");

    const QStringList sheet{"a", "b", "c"};
    QTest::newRow("lines as recorded") << sheet << std::vector{change(1, "b", "B")} << true;
    QTest::newRow("a line that reads otherwise") << sheet << std::vector{change(1, "x", "B")} << false;
    QTest::newRow("changes met as the earlier ones leave the lines")
        << sheet
        << std::vector{LinesChange{0, {"a"}, {"a", "n"}}, change(3, "c", "C"), change(1, "n", "N")} << true;
    QTest::newRow("a later change that meets the lines as they were")
        << sheet << std::vector{LinesChange{0, {"a", "b"}, {"ab"}}, change(1, "b", "B")} << false;
    QTest::newRow("lines past the end") << sheet << std::vector{LinesChange{2, {"c", "d"}, {"cd"}}} << false;
}

void TstEditHistory::replay_applies_only_to_the_lines_it_recorded()
{
    QFETCH(QStringList, lines);
    QFETCH(std::vector<LinesChange>, changes);
    QFETCH(bool, applies);
    QCOMPARE(replay_applies(lines, changes), applies);
}

void TstEditHistory::oldest_steps_go_past_the_bounds()
{
    EditHistory history;
    for (int i = 0; i < EditHistory::MAX_STEPS + 10; ++i) {
        history.begin_step(CursorPlace{});
        history.record(change(0, QString::number(i), QString::number(i + 1)));
    }
    history.begin_step(CursorPlace{});
    QCOMPARE(history.steps(), EditHistory::MAX_STEPS);

    // A step of more text than the bound sends every older one away, and
    // stays itself: the newest can always be undone.
    const QString huge(EditHistory::MAX_BYTES / 2, u'1');
    history.begin_step(CursorPlace{});
    history.record(LinesChange{0, {QString()}, {huge}});
    history.begin_step(CursorPlace{});
    QCOMPARE(history.steps(), 1);
    QVERIFY(undo(history));
}

QTEST_GUILESS_MAIN(TstEditHistory)
#include "tst_edit_history.moc"
