// The text layer of a PDF: the names of its glyphs read from the maps Qt's
// PDF engine writes, corrected in place, and a sheet's PDF read back with
// pdftotext as it was written.

#include "ui/pdf_text_map.h"
#include "ui/sheet_print.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillix;

namespace {

// A map as Qt writes one: single glyphs, an array of names, a run of
// consecutive names given by its start, and a name beyond the BMP.
const QByteArray FONT_MAP =
    QByteArrayLiteral("1 0 obj\n<< /Length 9 >>\nstream\n<2F64 2EDA>\nendstream\nendobj\n"
                      "2 0 obj\n<< /Length 300 >>\nstream\n"
                      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                      "2 beginbfchar\n<0007> <2F64>\n<0008> <D835DC00>\nendbfchar\n"
                      "3 beginbfrange\n<0000> <0000> <0000>\n<0001> <0003> [<529E> <2EDA> <54C1> ]\n"
                      "<0010> <0019> <2F00>\nendbfrange\nendcmap\n"
                      "CMapName currentdict /CMap defineresource pop\nend\nend\nendstream\nendobj\n");

// The PDF's text as pdftotext reads it, nothing mapped back.
QString pdf_text(const QByteArray& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QStringLiteral("(pdftotext is missing: install poppler-utils)");
    QProcess process;
    process.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-"), QStringLiteral("-")});
    process.write(pdf);
    process.closeWriteChannel();
    if (!process.waitForFinished(30'000) || process.exitCode() != 0)
        return QStringLiteral("(pdftotext failed: %1)").arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray painted(const PaperSheet& sheet)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    if (paint_sheet(writer, sheet) != PaintOutcome::Painted)
        return {};
    return pdf;
}

PaperSheet sheet_of(const QStringList& lines)
{
    PaperSheet sheet;
    sheet.lines = lines;
    sheet.font = QFont(QStringLiteral("Arial"), 12).toString();
    sheet.texts.header = QStringLiteral("打印时间 2026-01-02 10:00");
    sheet.texts.totals = QStringLiteral("全部　合计 1,234.50　计数 1　平均 1,234.50");
    return sheet;
}

}  // namespace

class TstPdfTextMap : public QObject {
    Q_OBJECT

private slots:
    void names_are_read_where_they_can_change();
    void renaming_keeps_every_offset();
    void look_alikes_only_for_characters_not_drawn();
    void sheet_pdf_reads_back_as_written();
};

void TstPdfTextMap::names_are_read_where_they_can_change()
{
    QList<uint> codes;
    for (const TextMapName& name : text_map_names(FONT_MAP)) {
        QCOMPARE(FONT_MAP.mid(name.offset, 4).toUInt(nullptr, 16), uint(name.code));
        codes.append(name.code);
    }
    // Not the stream that only looks like a map, not the pair of
    // surrogates, not the run of ten.
    QCOMPARE(codes, (QList<uint>{0x2F64, 0x0000, 0x529E, 0x2EDA, 0x54C1}));
}

void TstPdfTextMap::renaming_keeps_every_offset()
{
    QByteArray pdf = FONT_MAP;
    QCOMPARE(rename_in_text_maps(pdf, {{0x2F64, 0x7528}, {0x2EDA, 0x9875}, {0x2F00, 0x4E00}}), 2);
    QCOMPARE(pdf.size(), FONT_MAP.size());
    QByteArray expected = FONT_MAP;
    expected.replace("<0007> <2F64>", "<0007> <7528>");
    expected.replace("[<529E> <2EDA>", "[<529E> <9875>");
    QCOMPARE(pdf, expected);
}

// The font of the sheet draws 用 and the radical ⽤ with one glyph; the map
// can name only one of them, and the one the sheet drew wins.
void TstPdfTextMap::look_alikes_only_for_characters_not_drawn()
{
    const QFont font(QStringLiteral("Arial"));
    const QHash<char16_t, char16_t> found = drawn_look_alikes({0x2F64, 0x2EDA, 0x0041}, QStringLiteral("用页A"), font);
    if (found.isEmpty())
        QSKIP("No font here draws 用 with the glyph of ⽤ (install fonts-noto-cjk)");
    QCOMPARE(found, (QHash<char16_t, char16_t>{{0x2F64, u'用'}, {0x2EDA, u'页'}}));
    QVERIFY(drawn_look_alikes({0x2F64}, QStringLiteral("用\u2F64"), font).isEmpty());
}

void TstPdfTextMap::sheet_pdf_reads_back_as_written()
{
    const QStringList lines{QStringLiteral("办公用品 第1页"), QStringLiteral("胶水 一二三 八百"),
                            QStringLiteral("运费 行李 12.50"), QStringLiteral("1,234.50")};
    const PaperSheet sheet = sheet_of(lines);
    QByteArray pdf = painted(sheet);
    QVERIFY(!pdf.isEmpty());
    const QByteArray as_painted = pdf;
    QVERIFY(name_sheet_characters(pdf, sheet) > 0);
    QCOMPARE(pdf.size(), as_painted.size());

    // Each glyph named by a character the sheet holds: no radical, and the
    // ideographic space, which the CJK font draws as it draws U+2003, named
    // as itself. (pdftotext writes every gap between words as " ".)
    const QString drawn = lines.join(u'\n') + sheet.texts.header + sheet.texts.totals + page_footer(1, 1);
    for (const TextMapName& name : text_map_names(pdf))
        QVERIFY2(name.code == 0 || drawn.contains(QChar(name.code)), qPrintable(QString::number(name.code, 16)));
    const QString text = pdf_text(pdf);
    QVERIFY2(text.startsWith(sheet.texts.header + u'\n'), qPrintable(text));
    QVERIFY2(text.contains(lines.join(u'\n') + u'\n'), qPrintable(text));
    QVERIFY2(text.contains(QString(sheet.texts.totals).replace(QChar(0x3000), u' ')), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("第1页/共1页")), qPrintable(text));
    // The PDF stays whole for a stricter reader.
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (!pdfinfo.isEmpty()) {
        QProcess info;
        info.start(pdfinfo, {QStringLiteral("-")});
        info.write(pdf);
        info.closeWriteChannel();
        QVERIFY(info.waitForFinished(30'000));
        QCOMPARE(info.exitCode(), 0);
        QVERIFY(info.readAllStandardError().isEmpty());
    }
}

QTEST_MAIN(TstPdfTextMap)
#include "tst_pdf_text_map.moc"
