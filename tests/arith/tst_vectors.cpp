// Every generated case of the shared expression vectors: segment text, the
// three rendering options, and the expected result text or no result.

#include "jsonl_rows.h"
#include "arith/evaluator.h"
#include "arith/result_format.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quillix;

class TstVectors : public QObject {
    Q_OBJECT

private slots:
    void expression_vectors_data();
    void expression_vectors();
};

// Fills one table row per JSON object of expressions.jsonl in QUILLIX_TEST_DATA_DIR, through the
// lambda below.
void TstVectors::expression_vectors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("sep");
    QTest::addColumn<bool>("has_result");
    QTest::addColumn<QString>("expect");

    quillix::testing::add_jsonl_rows(
        QStringLiteral(QUILLIX_TEST_DATA_DIR "/expressions.jsonl"), [](const char* tag, const QJsonObject& o) {
            // A null "expect" marks an expression that must give no result; has_result records
            // that.
            QTest::newRow(tag) << o.value("expr").toString() << o.value("places").toInt() << o.value("mode").toString()
                               << o.value("sep").toBool() << !o.value("expect").isNull()
                               << o.value("expect").toString();
        });
}

void TstVectors::expression_vectors()
{
    QFETCH(QString, expr);
    QFETCH(int, places);
    QFETCH(QString, mode);
    QFETCH(bool, sep);
    QFETCH(bool, has_result);
    QFETCH(QString, expect);

    // Whether a value exists must match the vector. Only then is it formatted, with the mode text
    // read by round_mode_from_text, so any unknown mode name renders as Round.
    const auto value = calculate_expression(expr);
    QCOMPARE(value.has_value(), has_result);
    if (!value)
        return;
    const ResultFormat format{places, round_mode_from_text(mode), sep};
    QCOMPARE(format_result(*value, format), expect);
}

QTEST_GUILESS_MAIN(TstVectors)
#include "tst_vectors.moc"
