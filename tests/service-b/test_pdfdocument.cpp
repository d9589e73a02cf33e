// Layout of the printed documents of the service: page breaks with the
// table header repeated, the PDF file itself and the number formats.

#include "reports/pdfdocument.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvan::service::reports;

namespace {

PdfDocument sample(int rows)
{
    PdfDocument d;
    d.title = u"Cari Alış Satış Tablosu"_s;
    d.subtitle = u"B-880001 - ÇAĞLAR OTO YEDEK PARÇA"_s;
    d.fields = {{u"Dönem:"_s, u"01.01.2026 - 31.01.2026"_s}, {u"Temsilci:"_s, u"İŞLEM ŞİŞLİ"_s}};
    PdfTable t;
    t.heading = u"Faturalar"_s;
    t.columns = {{u"Tarih"_s, 1, false}, {u"Açıklama"_s, 3, false}, {u"Tutar"_s, 1, true}};
    for (int i = 0; i < rows; ++i)
        t.rows.append({u"05.01.2026"_s, u"Satır %1 ğüşiöç"_s.arg(i), money(i * 10.5)});
    t.totals = {u"Toplam"_s, QString(), money(12345.5)};
    d.tables.append(t);
    d.notes = {
        u"Not: uzun bir açıklama metni, sayfaya sığmadığında alt satıra kayar. "_s.repeated(6)};
    return d;
}

// Rows of the page that hold pixels of this colour (the filled table header).
int rowsOfColour(const QImage &page, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < page.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = page.width() / 4; x < page.width() / 2; ++x)
            if ((line[x] & 0xffffff) == (colour & 0xffffff)) {
                ++n;
                break;
            }
    }
    return n;
}

bool hasInk(const QImage &page, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

class TestPdfDocument : public QObject
{
    Q_OBJECT

private slots:
    // A table longer than a page continues on the next ones, each starting
    // with the column header; a short one fits on one page.
    void pageBreaks_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("minPages");
        QTest::addColumn<int>("maxPages");
        QTest::newRow("short") << 5 << false << 1 << 1;
        QTest::newRow("long") << 160 << false << 3 << 6;
        QTest::newRow("long, landscape") << 160 << true << 4 << 9;
    }
    void pageBreaks()
    {
        QFETCH(int, rows);
        QFETCH(bool, landscape);
        QFETCH(int, minPages);
        QFETCH(int, maxPages);
        PdfDocument d = sample(rows);
        d.landscape = landscape;
        const QList<QImage> pages = renderImages(d, 60);
        QVERIFY2(pages.size() >= minPages && pages.size() <= maxPages,
                 qPrintable(QString::number(pages.size())));
        QCOMPARE(pages.first().width() > pages.first().height(), landscape);
        const QRgb header = qRgb(222, 226, 232);
        for (const QImage &p : pages.first(pages.size() - (rows > 5 ? 1 : 0)))
            QVERIFY(rowsOfColour(p, header) > 0);
        // The title stands at the top of the first page.
        QVERIFY(hasInk(pages.first(), QRect(40, 30, pages.first().width() / 2, 30)));

        // The PDF has as many pages as the pictures.
        const QByteArray pdf = renderPdf(d);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        const auto m = QRegularExpression(u"/Type /Pages\\s+/Kids[^/]*/Count (\\d+)"_s)
                           .match(QString::fromLatin1(pdf));
        if (m.hasMatch())
            QCOMPARE(m.captured(1).toInt(), pages.size());
    }

    // An empty table says so instead of leaving a bare header.
    void emptyTable()
    {
        PdfDocument d;
        d.title = u"Boş"_s;
        PdfTable t;
        t.columns = {{u"A"_s, 1, false}};
        t.emptyText = u"Kayıt yok."_s;
        d.tables.append(t);
        const QImage page = renderImages(d, 60).first();
        const QRgb header = qRgb(222, 226, 232);
        int headerBottom = 0;
        for (int y = 0; y < page.height(); ++y)
            if ((page.pixel(page.width() / 3, y) & 0xffffff) == (header & 0xffffff))
                headerBottom = y;
        QVERIFY(headerBottom > 0);
        QVERIFY(hasInk(page, QRect(page.width() / 3, headerBottom + 2, page.width() / 3, 12)));
    }

    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("asMoney");
        QTest::addColumn<QString>("asQuantity");
        QTest::newRow("thousands") << 1234.5 << u"1.234,50"_s << u"1.234,50"_s;
        QTest::newRow("negative") << -5.0 << u"-5,00"_s << u"-5"_s;
        QTest::newRow("whole") << 3.0 << u"3,00"_s << u"3"_s;
        QTest::newRow("zero") << 0.0 << u"0,00"_s << u"0"_s;
    }
    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, asMoney);
        QFETCH(QString, asQuantity);
        QCOMPARE(money(value), asMoney);
        QCOMPARE(quantity(value), asQuantity);
    }
};

QTEST_MAIN(TestPdfDocument)
#include "test_pdfdocument.moc"
