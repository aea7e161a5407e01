// The largest text the files keep, worked out from their size limit, and
// pasted text measured against it before it goes in.

#include "window/incoming_text_limit.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"
#include "store/stored_text_capacity.h"
#include "sheet/text_mirror.h"

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace quillix;

class TstStoredTextCapacity : public QObject {
    Q_OBJECT

private slots:
    void capacity_is_what_both_files_hold();
    void utf8_size_counts_as_the_files_store_data();
    void utf8_size_counts_as_the_files_store();
    void incoming_text_fits_or_is_refused_data();
    void incoming_text_fits_or_is_refused();
};

// A text of exactly the capacity is written and read back by both files; one
// character more does not fit the settings file.
void TstStoredTextCapacity::capacity_is_what_both_files_hold()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    AppOptions options;
    // stored_text_capacity takes the options, so a long family name tests a capacity that allows
    // for what else the settings file holds.
    options.current_font_family = QStringLiteral("A font family with a long name");
    const qint64 capacity = stored_text_capacity(options);
    // Each '7' is one UTF-8 byte, so the character count equals the byte count.
    const QString fits(capacity, u'7');
    const QString settings = folder.filePath(QStringLiteral("calculator_settings.ini"));
    QCOMPARE(write_settings_file(settings, options, fits, QDateTime::currentDateTimeUtc()), std::nullopt);
    AppOptions read;
    // Reading back the same length shows the text was not cut on reading.
    QCOMPARE(read_settings_file(settings, read).last_content.size(), fits.size());
    QCOMPARE(write_recovery_file(settings + QStringLiteral(".recovery"), fits, QDateTime::currentDateTimeUtc()),
             std::nullopt);
    // One character more must fail, so the capacity is exact, not merely a lower bound.
    QVERIFY(write_settings_file(settings, options, fits + u'7', QDateTime::currentDateTimeUtc()).has_value());
}

void TstStoredTextCapacity::utf8_size_counts_as_the_files_store_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("bytes");
    // 0xD800 is a high surrogate with no low surrogate after it.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    QTest::newRow("ascii") << QStringLiteral("1+2=3") << qint64(5);
    QTest::newRow("times sign takes two bytes") << QStringLiteral("2×3") << qint64(4);
    QTest::newRow("a Chinese character takes three") << QStringLiteral("合计") << qint64(6);
    // One code point outside the basic plane: two UTF-16 units, four UTF-8 bytes.
    QTest::newRow("a surrogate pair takes four") << QString::fromUtf16(u"\U0001D7D8") << qint64(4);
    // 1 byte for a, 3 for U+FFFD and 1 for b make 5.
    QTest::newRow("a lone surrogate counts as U+FFFD") << QString::fromUtf16(lone, 3) << qint64(5);
}

void TstStoredTextCapacity::utf8_size_counts_as_the_files_store()
{
    QFETCH(QString, text);
    QFETCH(qint64, bytes);
    QCOMPARE(utf8_size(text), bytes);
}

void TstStoredTextCapacity::incoming_text_fits_or_is_refused_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<bool>("allowed");
    // The capacity is 12 bytes; the line break between lines counts as one.
    QTest::newRow("up to the limit") << "1+1=2\n2" << "+30=5" << "" << true;
    QTest::newRow("one byte over") << "1+1=2\n2" << "+300=5" << "" << false;
    // Replacing "2" frees one byte: 7 − 1 + 6 = 12.
    QTest::newRow("what a paste replaces makes room") << "1+1=2\n2" << "+300=5" << "2" << true;
    // 5 bytes plus three Chinese characters at 3 bytes each make 14, though only 8 characters.
    QTest::newRow("characters count in bytes") << "1+1=2" << "合计了" << "" << false;
    // Thirteen characters exceed 12 even in an empty document.
    QTest::newRow("longer than the limit in characters alone") << "" << "1234567890123" << "" << false;
}

void TstStoredTextCapacity::incoming_text_fits_or_is_refused()
{
    QFETCH(QString, document);
    QFETCH(QString, incoming);
    QFETCH(QString, replaced);
    QFETCH(bool, allowed);
    QTextDocument text;
    text.documentLayout();  // a document notifies changes only once it has a layout
    TextMirror mirror(&text);
    QObject::connect(&text, &QTextDocument::contentsChange, &mirror,
                     [&mirror](int position, int, int added) { mirror.follow(position, added); });
    text.setPlainText(document);
    QStringList refusals;
    // A fixed capacity of 12 bytes; refusal messages are collected to count and inspect.
    IncomingTextLimit limit(mirror, [] { return qint64(12); },
                            [&refusals](const QString&, const QString& message) { refusals.append(message); });
    QCOMPARE(limit.allows(incoming, replaced), allowed);
    QCOMPARE(refusals.size(), allowed ? 0 : 1);
    if (!allowed)
        QVERIFY2(refusals.first().contains(QStringLiteral("0.0 MB")), qPrintable(refusals.first()));
}

// QTEST_MAIN, because QTextDocument and its layout belong to Qt GUI.
QTEST_MAIN(TstStoredTextCapacity)
#include "tst_stored_text_capacity.moc"
