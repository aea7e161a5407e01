// Every generated case of the shared line vectors: one pass with auto-copy
// on, checking the line, the cursor and the clipboard.

#include "jsonl_rows.h"
#include "live/line_pass.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quillix;

// One data-driven test: every row comes from lines.jsonl in the test data directory, and each row
// runs one pass with its own format.
class TstLineVectors : public QObject {
    Q_OBJECT

private slots:
    void line_vectors_data();
    void line_vectors();
};

void TstLineVectors::line_vectors_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("sep");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expect_line");
    QTest::addColumn<int>("expect_cursor");
    QTest::addColumn<bool>("has_clip");
    QTest::addColumn<QString>("expect_clip");

    // Each JSON object becomes a row under its tag. has_clip is true unless expect_clip is JSON
    // null; a key left out reads as undefined, not null, so such a row expects a clipboard holding
    // empty text. Missing numbers read as 0 and missing flags as false.
    quillix::testing::add_jsonl_rows(
        QStringLiteral(QUILLIX_TEST_DATA_DIR "/lines.jsonl"), [](const char* tag, const QJsonObject& o) {
            QTest::newRow(tag) << o.value("line").toString() << o.value("cursor").toInt() << o.value("sep").toBool()
                               << o.value("places").toInt() << o.value("mode").toString()
                               << o.value("expect_line").toString() << o.value("expect_cursor").toInt()
                               << !o.value("expect_clip").isNull() << o.value("expect_clip").toString();
        });
}

void TstLineVectors::line_vectors()
{
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(bool, sep);
    QFETCH(int, places);
    QFETCH(QString, mode);
    QFETCH(QString, expect_line);
    QFETCH(int, expect_cursor);
    QFETCH(bool, has_clip);
    QFETCH(QString, expect_clip);

    // The trailing true turns auto-copy on, so a pass may fill the clipboard.
    const LinePassOptions options{ResultFormat{places, round_mode_from_text(mode), sep}, true};
    const LinePassResult pass = run_line_pass(line, cursor, options);
    QCOMPARE(pass.line, expect_line);
    QCOMPARE(pass.cursor, expect_cursor);
    // Presence is compared first, so the clipboard is dereferenced only when a row expects it.
    QCOMPARE(pass.clipboard.has_value(), has_clip);
    if (has_clip)
        QCOMPARE(*pass.clipboard, expect_clip);
}

QTEST_GUILESS_MAIN(TstLineVectors)
#include "tst_line_vectors.moc"
