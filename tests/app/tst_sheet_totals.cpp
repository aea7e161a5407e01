// The totals kept from the lines that change must read as the lines
// themselves add up, after any run of changes: the sheet is kept in runs of
// lines, split once one grows past 1,024, and a range of whole runs is added
// up from the runs' own sums. The lines and their figures can be visited
// in order once judged.

#include "sheet/sheet_totals.h"

#include <QHash>
#include <QRandomGenerator>
#include <QtTest>

#include <optional>

using namespace quillix;

namespace {

// How many lines a check asks for by number of those left out unread.
constexpr int UNREAD_NAMED = 3;

// The totals of `lines`, read one line at a time, and the first few lines
// left out unread.
FigureTotals recount(const QStringList& lines, int first, int last, const ResultFormat& format,
                     QHash<QString, LineFigure>& figures, QList<int>* unread_lines = nullptr)
{
    FigureTotals totals;
    for (int i = first; i <= last; ++i) {
        const QString& line = lines[i];
        auto known = figures.constFind(line);
        if (known == figures.constEnd()) {
            WorkAllowance allowance;
            known = figures.insert(line, line_figure(line, format, allowance));
        }
        if (known->kind == FigureKind::Stale) {
            ++totals.stale;
        } else if (known->kind == FigureKind::Unread) {
            ++totals.unread;
            if (unread_lines && unread_lines->size() < UNREAD_NAMED)
                unread_lines->append(i);
        } else if (known->kind == FigureKind::Figure) {
            const QStringView text = QStringView(line).mid(known->start, known->length);
            const QString amount = known->plain ? text.toString() : read_figure(text);
            if (!totals.sum.add(amount))
                qFatal("line_figure gave a figure that is no decimal: %s", qPrintable(line));
            ++totals.count;
            // No line here has an exponent: its places are the digits behind its point.
            const qsizetype point = amount.indexOf(u'.');
            const qsizetype places = point < 0 ? 0 : amount.size() - point - 1;
            ++totals.places[std::min<std::size_t>(places, totals.places.size() - 1)];
        }
    }
    return totals;
}

// Lines of every kind a sheet holds: figures, results right and stale,
// results that hold under one number of places only, text and empty lines.
QString random_line(QRandomGenerator& random)
{
    const int a = static_cast<int>(random.bounded(100000));
    const int b = static_cast<int>(random.bounded(1, 1000));
    switch (random.bounded(12)) {
    case 0:
        return QString::number(a) + u'.' + QString::number(b);
    case 1:
        return QLocale(QLocale::English).toString(a) + QStringLiteral(".5");
    case 2:
        return QStringLiteral("  -%1  ").arg(a);
    case 3:
        return QStringLiteral("%1+%2=%3").arg(a).arg(b).arg(a + b);
    case 4:
        return QStringLiteral("%1×%2=%3").arg(b).arg(b).arg(b * b);
    case 5:
        return QStringLiteral("%1+%2=%3").arg(a).arg(b).arg(a + b + 1);  // stale
    case 6:
        return QStringLiteral("1÷3=0.33");
    case 7:
        return QStringLiteral("1÷3=0.3333333333");
    case 8:
        return QStringLiteral("2+2=4+1=5");
    case 9:
        switch (random.bounded(4)) {
        case 0:
            return QStringLiteral("合计 %1").arg(a);  // digits that give no figure
        case 1:
            return QStringLiteral("¥%1.%2").arg(a).arg(b);
        case 2:
            return QStringLiteral("(%1)").arg(QLocale(QLocale::English).toString(a));
        default:
            return QStringLiteral("%1.%2万").arg(a).arg(b);
        }
    case 10:
        return random.bounded(2) == 0 ? QStringLiteral("=inf") : QStringLiteral("1,23");
    default:
        return QString();
    }
}

// Mostly a few lines, now and then hundreds: enough to split a run, or to
// remove several whole runs at once.
int random_count(QRandomGenerator& random, int most)
{
    const int reach = random.bounded(8) == 0 ? 1400 : 6;
    return std::min(most, static_cast<int>(random.bounded(reach + 1)));
}

}  // namespace

class TestSheetTotals : public QObject {
    Q_OBJECT

private slots:
    void totals_follow_random_changes();
    void new_format_waits_only_for_results();
};

void TestSheetTotals::totals_follow_random_changes()
{
    QRandomGenerator random(20261218);
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << random_line(random);
    SheetTotals totals;
    totals.follow(LinesChange{0, {}, lines});
    ResultFormat format;
    QHash<QString, LineFigure> figures;
    const ResultFormat formats[] = {{}, {2, RoundMode::Round, true}, {-1, RoundMode::Round, false}};

    for (int round = 0; round < 300; ++round) {
        const int line_count = static_cast<int>(lines.size());
        // Replacements, insertions and removals at any place, the sheet kept
        // between about 1,500 and 8,000 lines and never empty, as a document
        // never is.
        const int first = static_cast<int>(random.bounded(line_count + 1));
        int removed = random_count(random, line_count - first);
        int added = random_count(random, line_count > 8000 ? removed : 1400);
        if (line_count < 1500)
            removed = std::min(removed, added);
        if (line_count - removed + added < 1)
            added = 1;
        LinesChange change{first, lines.mid(first, removed), {}};
        for (int i = 0; i < added; ++i)
            change.new_lines << random_line(random);
        lines.remove(first, removed);
        for (int i = 0; i < added; ++i)
            lines.insert(first + i, change.new_lines[i]);
        totals.follow(change);
        QCOMPARE(totals.line_count(), lines.size());

        if (random.bounded(20) == 0) {
            format = formats[random.bounded(3)];
            totals.set_format(format);
            figures.clear();
        }

        // Ranges inside one run, across runs, of whole runs, and the sheet.
        for (int check = 0; check < 3; ++check) {
            const int count = static_cast<int>(lines.size());
            int from = static_cast<int>(random.bounded(count));
            int to = std::min(count - 1, from + static_cast<int>(random.bounded(random.bounded(2) == 0 ? 40 : 4000)));
            if (check == 2)
                std::tie(from, to) = std::pair(0, count - 1);
            const bool range_judged = random.bounded(3) != 0;
            if (range_judged)
                QVERIFY(totals.judge_lines_until(from, to, QDeadlineTimer(QDeadlineTimer::Forever)));
            else
                totals.judge_until(QDeadlineTimer(0));  // one line, maybe outside the range
            const std::optional<FigureTotals> kept = totals.totals(from, to);
            // The lines visited are those of the range, in order, each with
            // the figure it counts by; none while some wait.
            QStringList visited;
            const bool judged = totals.visit_figures(from, to, [&](QStringView line, const LineFigure& figure) {
                visited << line.toString();
                const LineFigure expected = figures.contains(visited.last()) ? figures.value(visited.last()) : figure;
                QCOMPARE(figure, expected);
            });
            QCOMPARE(judged, kept.has_value());
            QCOMPARE(visited, judged ? lines.mid(from, to - from + 1) : QStringList());
            if (!kept) {
                QVERIFY(!range_judged);
                continue;
            }
            QList<int> unread_lines;
            const FigureTotals expected = recount(lines, from, to, format, figures, &unread_lines);
            const QString where = QStringLiteral("round %1, lines %2 to %3 of %4").arg(round).arg(from).arg(to).arg(count);
            QVERIFY2(kept->sum == expected.sum, qPrintable(QStringLiteral("%1: %2 against %3")
                                                               .arg(where, kept->sum.format({}), expected.sum.format({}))));
            QVERIFY2(kept->count == expected.count, qPrintable(where));
            QVERIFY2(kept->stale == expected.stale, qPrintable(where));
            QVERIFY2(kept->unread == expected.unread, qPrintable(where));
            QVERIFY2(kept->average_places() == expected.average_places(), qPrintable(where));
            QCOMPARE(totals.unread_lines(from, to, UNREAD_NAMED), unread_lines);
        }
    }
    totals.judge_all();
    QVERIFY(!totals.has_pending());
    const FigureTotals expected = recount(lines, 0, static_cast<int>(lines.size()) - 1, format, figures);
    QVERIFY(totals.totals(0, static_cast<int>(lines.size()) - 1)->sum == expected.sum);
}

// A new format leaves the lines as judged until the judging comes to them,
// but no total may be read from results judged under the old one meanwhile,
// and the lines that wait are the results alone.
void TestSheetTotals::new_format_waits_only_for_results()
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << (i % 4 == 0 ? QStringLiteral("1÷3=0.33") : QStringLiteral("%1").arg(i));
    SheetTotals totals;
    totals.set_format({2, RoundMode::Round, false});
    totals.follow(LinesChange{0, {}, lines});
    totals.judge_all();
    QCOMPARE(totals.totals(0, 1999)->count, qint64(2000));

    totals.set_format({4, RoundMode::Round, false});
    QVERIFY(totals.has_pending());
    QCOMPARE(totals.pending_lines(), 500);
    QVERIFY(!totals.totals(0, 1999));
    QVERIFY(!totals.totals(0, 3));  // a result judged under the old format
    QCOMPARE(totals.totals(1, 3)->count, qint64(3));  // no result among them: known as they are

    // A line a change brings in while its run waits is judged with the rest,
    // and a result that goes no longer waits.
    totals.follow(LinesChange{1000, {lines[1000]}, {QStringLiteral("7")}});
    QCOMPARE(totals.pending_lines(), 500);
    QVERIFY(totals.judge_lines_until(0, 3, QDeadlineTimer(QDeadlineTimer::Forever)));
    QCOMPARE(totals.totals(0, 3)->count, qint64(4));
    QVERIFY(totals.pending_lines() < 500);
    totals.judge_all();
    QVERIFY(!totals.has_pending());
    QCOMPARE(totals.pending_lines(), 0);
    const FigureTotals all = *totals.totals(0, 1999);
    QCOMPARE(all.count, qint64(2000));
    QCOMPARE(all.stale, qint64(0));
}

QTEST_GUILESS_MAIN(TestSheetTotals)
#include "tst_sheet_totals.moc"
