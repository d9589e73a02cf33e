// The import of the firm's data and the export of orders, through the korvan-service
// commands against a real service: the demo data moves to an empty database through import
// files and the service answers alike; a bad file loads nothing and says where and why; a
// snapshot marks what is missing inactive; the Turkish code page, semicolons and decimal
// commas load; the orders go out exactly once even when the export is killed.

#include "bridge/importdump.h"
#include "records.h"
#include "servicefixture.h"
#include "serviceprocess.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace korvan;
using namespace korvan::test;
using namespace Qt::StringLiterals;

namespace {

// The dealer computer name is passed to every login in this file, together with the BAYI1 user and
// its password.
const QString kDealerComputer = u"DEMO-BAYI-01"_s;

// Serialises the table carried by a call outcome to JSON text, so that answers from two services
// can be compared byte for byte.
QByteArray tableText(const wire::CallOutcome &o)
{
    return tableOf(o).toJsonText();
}

// Parses the session JSON returned by a login into the wire result record and returns its CARINO.
// Later calls and SQL queries use that value as the key of the logged-in account.
int carinoOf(const TestSession &s)
{
    wire::TSonucBilgisi b;
    b.fromJson(s.session);
    return b.CARINO();
}

} // namespace

// Qt runs these slots in declaration order against one seeded service, and each slot's changes
// stay in the database for the slots after it. For example, the ITH-0000001 item that
// progressOnlyOnATerminal updates was added by secondLoadChangesNothing.
class TestImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceProcess> m_svc;
    // A separate connection to the service's own database, used to read counts and values directly
    // instead of through the service.
    QSqlDatabase m_db;
    // Holds every file this test writes. Files of the same name overwrite each other.
    QTemporaryDir m_dir;

    // Runs the query with its bound values and returns the first column of the first row. With no
    // row it returns an invalid QVariant, whose toLongLong and toInt give 0.
    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = runSql(m_db, sql, binds);
        return q.next() ? q.value(0) : QVariant();
    }

    // Truncates, so writing a name again replaces the earlier content. An open failure or a short
    // write stops the whole test run through qFatal, not just the current test.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The file is always named after the kind, so successive imports of one kind reuse one path.
    // Returns the tool's exit code and leaves its text output in output.
    int import(const QString &kind, const QByteArray &content, QString *output,
               const QStringList &options = {})
    {
        const QString path = write(kind + u".csv"_s, content);
        return m_svc->runTool(QStringList{u"import"_s, kind, path} + options, output);
    }

private slots:
    // Starts a seeded service with default options and opens the direct database connection. A
    // failure in either step fails the test case before any slot runs.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_svc = std::make_unique<ServiceProcess>();
        QString error;
        QVERIFY2(m_svc->start(&error), qPrintable(error));
        m_db = openServiceDatabase(m_svc->dbUrl(), u"test-import"_s, &error);
        QVERIFY2(m_db.isOpen(), qPrintable(error));
    }

    // The demo data as import files, loaded into an empty database: the service answers the
    // same searches, prices, statement and balances; loading the files again changes nothing.
    void demoDataMovesThroughImportFiles()
    {
        // The seeded service writes its whole dataset as import files, one CSV per kind, into dir.
        const QString dir = m_dir.filePath(u"demo"_s);
        QString out;
        QCOMPARE(m_svc->runTool({u"export"_s, u"import-files"_s, u"--out"_s, dir}, &out), 0);

        // With seed off, the second service starts empty, so everything it later answers must have
        // come from the files.
        ServiceOptions empty;
        empty.seed = false;
        ServiceProcess fresh(empty);
        QString error;
        QVERIFY2(fresh.start(&error), qPrintable(error));
        // Round 0 loads the files. Round 1 loads the same files again and must report zero added
        // and zero changed for every kind, which shows a repeated load is a no-op. Kinds go in
        // importOrder's sequence, and kinds without a file are skipped.
        for (int round = 0; round < 2; ++round) {
            for (const QString &kind : service::bridge::importOrder()) {
                const QString file = QDir(dir).filePath(kind + u".csv"_s);
                if (!QFile::exists(file))
                    continue;
                QVERIFY2(fresh.runTool({u"import"_s, kind, file}, &out) == 0,
                         qPrintable(kind + u": "_s + out));
                if (round == 1)
                    QVERIFY2(out.contains(u"eklenen 0, değişen 0,"_s), qPrintable(kind + out));
            }
        }
        // The skip above could let both rounds pass with nothing loaded, so at least these two
        // files must exist.
        QVERIFY(QFile::exists(QDir(dir).filePath(u"customers.csv"_s)));
        QVERIFY(QFile::exists(QDir(dir).filePath(u"statement.csv"_s)));

        // The same dealer logs in on both services. The CARINO must match, so account numbers
        // survive the move unchanged.
        const TestSession before =
            TestSession::login(m_svc->endpoint(), kDealerComputer, u"BAYI1"_s, u"1234"_s);
        const TestSession after =
            TestSession::login(fresh.endpoint(), kDealerComputer, u"BAYI1"_s, u"1234"_s);
        const int carino = carinoOf(before);
        QVERIFY(carino > 0);
        QCOMPARE(carinoOf(after), carino);
        // Each search takes the session's own record as its second argument, so it is built per
        // service.
        auto record = [](const TestSession &s) { return ServiceFixture::record(s); };
        for (const QString &text : {u"FREN"_s, u"FILTRE"_s}) {
            const QByteArray a = tableText(before.call(u"StokAraGetir"_s, {text, record(before)}));
            // Requiring more than 100 bytes makes sure the search returned real rows, so an empty
            // table on both sides cannot pass the comparison.
            QVERIFY(a.size() > 100);
            QCOMPARE(tableText(after.call(u"StokAraGetir"_s, {text, record(after)})), a);
        }
        QCOMPARE(tableText(after.call(u"CariEkstreVer"_s, {carino})),
                 tableText(before.call(u"CariEkstreVer"_s, {carino})));
        // An invoice's lines and a collection, by the numbers the statement gives.
        const qint64 invoice =
            value(u"SELECT MAX(id) FROM invoices WHERE carino = ?"_s, {carino}).toLongLong();
        const qint64 collection =
            value(u"SELECT MAX(id) FROM collections WHERE carino = ?"_s, {carino}).toLongLong();
        // value yields 0 when the account has no invoice or collection, so this check makes sure
        // the comparisons below use real ids.
        QVERIFY(invoice > 0 && collection > 0);
        QCOMPARE(tableText(after.call(u"FaturaAltGetir"_s, {invoice})),
                 tableText(before.call(u"FaturaAltGetir"_s, {invoice})));
        QCOMPARE(tableText(after.call(u"FaturaGetir"_s, {carino, invoice})),
                 tableText(before.call(u"FaturaGetir"_s, {carino, invoice})));
        QCOMPARE(tableText(after.call(u"Tahsilat"_s, {collection})),
                 tableText(before.call(u"Tahsilat"_s, {collection})));
    }

    // Every fault loads nothing, not even the good row before it, and names row and column.
    void badFileLoadsNothing_data()
    {
        // kind picks the import command, content is the file, where is the expected row and column
        // text, and reason is a fragment of the message. Rows are counted from 1, with the header
        // as row 1.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        // A header and one valid new item as row 2. Most cases append the faulty row as row 3, so
        // the check that nothing loaded also covers the good row 2.
        const QByteArray good = "stok_kodu,stok_adi,liste_fiyati\r\nYENI-1,YENİ PARÇA,10\r\n";
        QTest::newRow("not a number") << u"items"_s << good + "YENI-2,B,12a\r\n"
                                      << u"satır 3, sütun liste_fiyati"_s << u"sayı değil"_s;
        // The quotes keep "12,5" as one field. Without --decimal-comma it is refused, and the
        // message names that option.
        QTest::newRow("decimal comma without the option")
            << u"items"_s << good + "YENI-2,B,\"12,5\"\r\n"
            << u"satır 3, sütun liste_fiyati"_s << u"--decimal-comma"_s;
        QTest::newRow("duplicate key") << u"items"_s << good + "YENI-1,B,12\r\n"
                                       << u"satır 3, sütun stok_kodu"_s << u"ilki satır 2"_s;
        QTest::newRow("empty key") << u"items"_s << good + ",B,12\r\n"
                                   << u"satır 3, sütun stok_kodu"_s << u"boş olamaz"_s;
        // The header lacks stok_adi and YENI-1 is a new code, so the fault falls on row 2, the
        // first data row.
        QTest::newRow("new row lacks a column")
            << u"items"_s << QByteArray("stok_kodu,liste_fiyati\r\nYENI-1,10\r\n")
            << u"satır 2, sütun stok_adi"_s << u"yeni kayıt için"_s;
        // An unknown column is reported against the header, row 1.
        QTest::newRow("unknown column")
            << u"items"_s << QByteArray("stok_kodu,fiyat\r\nYENI-1,10\r\n")
            << u"satır 1, sütun fiyat"_s << u"bilinmeyen sütun"_s;
        // With fewer values than header columns no single column can be blamed, so only the row is
        // expected.
        QTest::newRow("missing value")
            << u"items"_s << good + "YENI-2,B\r\n"
            << u"satır 3"_s << u"satırda 2 değer var, başlıkta 3 sütun"_s;
        // The stok_adi field of row 3 holds a byte sequence that is not valid UTF-8.
        QTest::newRow("bad UTF-8") << u"items"_s << good + "YENI-2,\xC7\x41RK,1\r\n"
                                   << u"satır 3, sütun stok_adi"_s << u"geçersiz UTF-8"_s;
        // The explicit length is needed because the literal holds a NUL byte, which would end a
        // plain C-string conversion. Counting "YENI-2,A", NUL, "B,1" and CR LF gives 8 + 1 + 3 + 2
        // = 14 bytes.
        QTest::newRow("NUL") << u"items"_s << good + QByteArray("YENI-2,A\0B,1\r\n", 14)
                             << u"satır 3, sütun stok_adi"_s << u"NUL"_s;
        // The open quote runs to the end of the file, so only the row is named.
        QTest::newRow("unclosed quote") << u"items"_s << good + "YENI-2,\"ABC,1\r\n"
                                        << u"satır 3"_s << u"kapanmamış bir tırnak"_s;
        // The first customer leaves temsilci_no empty and is accepted. The second gives 999, which
        // must not match any known number.
        QTest::newRow("unknown customer")
            << u"customers"_s
            << QByteArray("cari_kod,unvan,temsilci_no\r\nYENICARI,A,\r\nYENICARI2,B,999\r\n")
            << u"satır 3, sütun temsilci_no"_s << u"bilinmeyen temsilci numarası: \"999\""_s;
        QTest::newRow("unknown account in a statement")
            << u"statement"_s
            << QByteArray("cari_kod,belge_no,tarih,tur,borc\r\nYOK-1,B1,2026-01-02,Devir,5\r\n")
            << u"satır 2, sütun cari_kod"_s << u"bilinmeyen cari kod"_s;
        // 31.02.2026 has the form of a date but no such day exists.
        QTest::newRow("bad date")
            << u"collections"_s
            << QByteArray("belge_no,cari_kod,tarih,tutar\r\nT1,120.01.001,31.02.2026,5\r\n")
            << u"satır 2, sütun tarih"_s << u"tarih değil"_s;
        // The sifre_ozeti column is expected to hold a digest. A short plain value like 1234 is
        // refused.
        QTest::newRow("a password in the clear")
            << u"users"_s << QByteArray("kullanici,sifre_ozeti\r\nyeni1,1234\r\n")
            << u"satır 2, sütun sifre_ozeti"_s << u"düz şifre"_s;
        // The order-status kind only updates orders already in the database, so an unknown order
        // number fails.
        QTest::newRow("order the service never sent")
            << u"order-status"_s << QByteArray("siparis_no,durum\r\n999999,6\r\n")
            << u"satır 2, sütun siparis_no"_s << u"böyle bir kayıt yok"_s;
    }

    // Counts two tables before and after the failed import. Exit code 1, the expected position and
    // reason, and the nothing-loaded message must all appear.
    void badFileLoadsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, where);
        QFETCH(QString, reason);
        const qint64 items = value(u"SELECT COUNT(*) FROM stock_items"_s).toLongLong();
        const qint64 customers = value(u"SELECT COUNT(*) FROM customers"_s).toLongLong();
        QString out;
        QCOMPARE(import(kind, content, &out), 1);
        QVERIFY2(out.contains(where), qPrintable(out));
        QVERIFY2(out.contains(reason), qPrintable(out));
        QVERIFY2(out.contains(u"hiçbir şey yüklenmedi"_s), qPrintable(out));
        QCOMPARE(value(u"SELECT COUNT(*) FROM stock_items"_s).toLongLong(), items);
        QCOMPARE(value(u"SELECT COUNT(*) FROM customers"_s).toLongLong(), customers);
    }

    // The report lists the first hundred faults and counts the rest.
    void manyFaultsAreCounted()
    {
        // 150 data rows, each with the non-numeric price x, occupy rows 2 to 151. The first
        // hundred faults are rows 2 to 101, so row 101 is listed, row 102 is not, and the
        // remaining 150 − 100 = 50 are counted.
        QByteArray content = "stok_kodu,stok_adi,liste_fiyati\n";
        for (int i = 0; i < 150; ++i)
            content += "K" + QByteArray::number(i) + ",A,x\n";
        QString out;
        QCOMPARE(import(u"items"_s, content, &out), 1);
        // Only the last 400 characters are printed on failure, because the full report is long.
        QVERIFY2(out.contains(u"satır 101, sütun liste_fiyati"_s), qPrintable(out.right(400)));
        QVERIFY(!out.contains(u"satır 102,"_s));
        QVERIFY2(out.contains(u"… ve 50 hata daha"_s), qPrintable(out.right(400)));
    }

    // Added, then unchanged, then one changed; the search finds the new names at once.
    void secondLoadChangesNothing()
    {
        const QByteArray file = "stok_kodu,stok_adi,marka,liste_fiyati,kdv_orani\n"
                                "ITH-0000001,ZIRHLI DEBRİYAJ SETİ,ITHALAT,1500.5,20\n"
                                "ITH-0000002,ZIRHLI DEBRİYAJ BASKISI,ITHALAT,700,20\n";
        QString out;
        // A dry run reports the counts a real load would make, but the brand count below stays 0.
        QCOMPARE(import(u"items"_s, file, &out, {u"--dry-run"_s}), 0);
        QVERIFY2(out.contains(u"eklenen 2, değişen 0, değişmeyen 0"_s), qPrintable(out));
        QCOMPARE(value(u"SELECT COUNT(*) FROM stock_items WHERE brand = 'ITHALAT'"_s).toInt(), 0);
        // The real load reports the same counts as the dry run. The next identical load finds both
        // rows unchanged.
        QCOMPARE(import(u"items"_s, file, &out), 0);
        QVERIFY2(out.contains(u"eklenen 2, değişen 0, değişmeyen 0"_s), qPrintable(out));
        QCOMPARE(import(u"items"_s, file, &out), 0);
        QVERIFY2(out.contains(u"eklenen 0, değişen 0, değişmeyen 2"_s), qPrintable(out));
        // Only the price: the other columns keep their values.
        QCOMPARE(import(u"items"_s, "stok_kodu,liste_fiyati\nITH-0000002,725.25\n", &out), 0);
        QVERIFY2(out.contains(u"eklenen 0, değişen 1, değişmeyen 0"_s), qPrintable(out));
        QCOMPARE(
            value(u"SELECT list_price FROM stock_items WHERE code = 'ITH-0000002'"_s).toDouble(),
            725.25);
        QCOMPARE(value(u"SELECT name FROM stock_items WHERE code = 'ITH-0000002'"_s).toString(),
                 u"ZIRHLI DEBRİYAJ BASKISI"_s);

        const TestSession dealer =
            TestSession::login(m_svc->endpoint(), kDealerComputer, u"BAYI1"_s, u"1234"_s);
        // The lower-case search text must find both new names right after the import.
        const wire::Table found = tableOf(
            dealer.call(u"StokAraGetir"_s, {u"zirhli debriyaj"_s, ServiceFixture::record(dealer)}));
        QCOMPARE(found.rows.size(), 2);
    }

    // Changed rows reach the database through a staging table (COPY on PostgreSQL): what would
    // end or escape a field there arrives as the file gave it.
    void changedTextsArriveAsWritten()
    {
        // Each name holds something COPY's text format treats specially: a tab, a newline,
        // backslash sequences, and the \N null marker on its own.
        const QStringList names = {u"SEKME\tİÇİNDE"_s, u"İKİ\nSATIR"_s, u"C:\\YOL\\N"_s, u"\\N"_s,
                                   u"ÇİFT \"TIRNAK\", VİRGÜL"_s};
        // The first load gives plain placeholder names, so the second load turns every row into a
        // change that goes through the staging path.
        QByteArray first = "stok_kodu,stok_adi,liste_fiyati\n";
        QByteArray second = first;
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray code = "KACIS-" + QByteArray::number(i);
            first += code + ",ILK," + QByteArray::number(i) + "\n";
            // CSV quoting doubles each double quote inside a quoted field.
            QByteArray quoted = names[i].toUtf8();
            quoted.replace('"', "\"\"");
            second += code + ",\"" + quoted + "\",1.5\n";
        }
        QString out;
        QCOMPARE(import(u"items"_s, first, &out), 0);
        QCOMPARE(import(u"items"_s, second, &out), 0);
        // All five rows must count as changed.
        QVERIFY2(out.contains(u"değişen %1"_s.arg(names.size())), qPrintable(out));
        for (int i = 0; i < names.size(); ++i) {
            const QString code = u"KACIS-%1"_s.arg(i);
            QCOMPARE(value(u"SELECT name FROM stock_items WHERE code = ?"_s, {code}).toString(),
                     names[i]);
            QCOMPARE(
                value(u"SELECT list_price FROM stock_items WHERE code = ?"_s, {code}).toDouble(),
                1.5);
        }
    }

    // Changed rows committed a few at a time: rows changing different columns, split across
    // steps, all arrive; a dry run with steps still changes nothing.
    void stepsSetEveryChangedRow()
    {
        // Seven rows. Every row changes its price to 100 + i, and only the odd ones also change
        // their name, so the changed rows differ in which columns they touch.
        QByteArray first = "stok_kodu,stok_adi,liste_fiyati\n", second = first;
        for (int i = 0; i < 7; ++i) {
            const QByteArray code = "ADIM-" + QByteArray::number(i);
            first += code + ",ESKI," + QByteArray::number(i) + "\n";
            second += code + (i % 2 ? ",YENI," : ",ESKI,") + QByteArray::number(100 + i) + "\n";
        }
        QString out;
        QCOMPARE(import(u"items"_s, first, &out), 0);
        // With --step-rows 3 the seven changes fall into steps of 3, 3 and 1. ADIM-6 is alone in
        // the last step and must keep its old price 6 after the dry run.
        QCOMPARE(import(u"items"_s, second, &out, {u"--step-rows"_s, u"3"_s, u"--dry-run"_s}), 0);
        QCOMPARE(value(u"SELECT list_price FROM stock_items WHERE code = 'ADIM-6'"_s).toDouble(),
                 6.0);
        // The real run with the same steps sets every row, including those that change only the
        // price.
        QCOMPARE(import(u"items"_s, second, &out, {u"--step-rows"_s, u"3"_s}), 0);
        QVERIFY2(out.contains(u"değişen 7"_s), qPrintable(out));
        for (int i = 0; i < 7; ++i) {
            const QString code = u"ADIM-%1"_s.arg(i);
            QCOMPARE(
                value(u"SELECT list_price FROM stock_items WHERE code = ?"_s, {code}).toDouble(),
                100.0 + i);
            QCOMPARE(value(u"SELECT name FROM stock_items WHERE code = ?"_s, {code}).toString(),
                     i % 2 ? u"YENI"_s : u"ESKI"_s);
        }
    }

    // The Turkish code page with semicolons and decimal commas, and a firm's own header names
    // mapped to ours with a fixed currency.
    void turkishCodePageSemicolonsAndDecimalCommas()
    {
        // Semicolon separators, CRLF line ends, and 1.234,56 written with a thousands dot and a
        // decimal comma, which must load as 1234.56.
        QString text =
            u"Kod;Açıklama;Fiyat;Kampanya\r\nTRK-0000001;ŞAFT KÖRÜĞÜ İĞNE ÇÜ;1.234,56;E\r\n"_s;
        QByteArray bytes;
        // Builds single-byte content. Characters below 0x80 pass unchanged, and any other
        // character not found in the table becomes '?'.
        for (QChar c : text) {
            static const QHash<QChar, char> cp1254 = {
                {u'Ş', char(0xDE)}, {u'Ö', char(0xD6)}, {u'Ü', char(0xDC)}, {u'İ', char(0xDD)},
                {u'Ğ', char(0xD0)}, {u'Ç', char(0xC7)}, {u'ı', char(0xFD)}, {u'ç', char(0xE7)}};
            bytes += c.unicode() < 0x80 ? char(c.unicode()) : cp1254.value(c, '?');
        }
        // The map links the firm's headers to import columns with ->. A target of - discards a
        // column, and the doviz line fixes the currency for every row.
        const QString map = write(u"map.txt"_s, "# our accounting program's export\n"
                                                "Kod -> stok_kodu\n"
                                                "A\xC3\xA7\xC4\xB1klama -> stok_adi\n"
                                                "Fiyat -> liste_fiyati\n"
                                                "Kampanya -> -\n"
                                                "doviz = EUR\n");
        QString out;
        QCOMPARE(
            import(u"items"_s, bytes, &out,
                   {u"--encoding"_s, u"windows-1254"_s, u"--decimal-comma"_s, u"--columns"_s, map}),
            0);
        // The expected campaign is 0 even though the file gives E for Kampanya, which the map
        // discards.
        QVERIFY2(out.contains(u"eklenen 1"_s), qPrintable(out));
        QSqlQuery q = runSql(m_db, u"SELECT name, list_price, currency, campaign FROM stock_items "
                                   "WHERE code = 'TRK-0000001'"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"ŞAFT KÖRÜĞÜ İĞNE ÇÜ"_s);
        QCOMPARE(q.value(1).toDouble(), 1234.56);
        QCOMPARE(q.value(2).toString(), u"EUR"_s);
        QCOMPARE(q.value(3).toInt(), 0);
    }

    // Delivered quantities and a closed line show in the order's detail.
    void orderProgressShowsInTheDetail()
    {
        // Takes the dealer's latest order by id, so the test depends on the seed having given this
        // dealer an order.
        const TestSession dealer =
            TestSession::login(m_svc->endpoint(), kDealerComputer, u"BAYI1"_s, u"1234"_s);
        const int carino = carinoOf(dealer);
        const qint64 order =
            value(u"SELECT MAX(id) FROM orders WHERE carino = ?"_s, {carino}).toLongLong();
        QVERIFY(order > 0);
        QString out;
        QCOMPARE(import(u"order-status"_s,
                        "siparis_no,durum\n" + QByteArray::number(order) + ",6\n", &out),
                 0);
        QCOMPARE(import(u"order-lines"_s,
                        "siparis_no,satir_no,teslim_edilen,kapali\n" + QByteArray::number(order) +
                            ",1,1,1\n",
                        &out),
                 0);
        QVERIFY2(out.contains(u"değişen 1"_s), qPrintable(out));
        QCOMPARE(value(u"SELECT status FROM orders WHERE id = ?"_s, {order}).toInt(), 6);
        QCOMPARE(
            value(u"SELECT closed FROM order_lines WHERE order_id = ? AND line_no = 1"_s, {order})
                .toInt(),
            1);
        // The detail call must still return a table after these updates.
        const QByteArray detail = tableText(dealer.call(u"SiparisAyrintisi"_s, {carino, order}));
        QVERIFY2(!detail.isEmpty(), detail.constData());
    }

    // The progress line appears on a terminal only.
    void progressOnlyOnATerminal()
    {
        // script(1) runs a command under a pseudo-terminal. Without it, this test cannot create a
        // terminal and is skipped.
        const QString script = QStandardPaths::findExecutable(u"script"_s);
        if (script.isEmpty())
            QSKIP("script(1) is not installed");
        QByteArray content = "stok_kodu,kalan\n";
        // The file only updates the stock count of ITH-0000001, which an earlier slot added.
        const QString path = write(u"progress.csv"_s, content + "ITH-0000001,5\n");
        QString out;
        // runTool captures the output through a pipe, so no rate line may appear.
        QCOMPARE(m_svc->runTool({u"import"_s, u"items"_s, path}, &out), 0);
        QVERIFY2(!out.contains(u"satır/sn"_s), qPrintable(out));
        QProcess p;
        // The paths are wrapped in single quotes because script passes the command to a shell.
        const QString command = u"'%1' import items '%2' --db '%3'"_s.arg(
            ServiceProcess::serviceBinary(), path, m_svc->dbUrl());
        // -q keeps script's own messages out, -e returns the child's exit code, -c gives the
        // command, and /dev/null discards the typescript.
        p.start(script, {u"-qec"_s, command, u"/dev/null"_s});
        QVERIFY(p.waitForFinished(60000));
        const QString tty = QString::fromUtf8(p.readAll());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(tty.contains(u"1 satır, "_s) && tty.contains(u"satır/sn"_s), qPrintable(tty));
    }

    // Killed after claiming, after writing the temporary file or after the rename: the next
    // run writes the same batch under the same name; every order goes out once.
    void exportSurvivesAKill_data()
    {
        // Each value is handed to the export through KORVAN_EXPORT_STOP_AT. The empty row runs the
        // export without interruption.
        QTest::addColumn<QString>("stopAt");
        QTest::newRow("after claiming") << u"claimed"_s;
        QTest::newRow("after writing") << u"written"_s;
        QTest::newRow("after renaming") << u"renamed"_s;
        QTest::newRow("not killed") << QString();
    }

    void exportSurvivesAKill()
    {
        QFETCH(QString, stopAt);
        // Clears every earlier export so all orders are waiting again, whatever the previous data
        // row left.
        runSql(m_db, u"UPDATE orders SET export_batch = NULL"_s);
        runSql(m_db, u"DELETE FROM export_batches"_s);
        const qint64 orders = value(u"SELECT COUNT(*) FROM orders"_s).toLongLong();
        const qint64 lines = value(u"SELECT COUNT(*) FROM order_lines"_s).toLongLong();
        QVERIFY(orders > 0);
        QTemporaryDir outDir;
        const QString file = QDir(outDir.path()).filePath(u"siparisler.csv"_s);
        // The killed run is started directly rather than through runTool, so it needs --db to
        // reach the service's database. The uninterrupted run uses only the first four arguments.
        const QStringList args = {u"export"_s, u"orders"_s, u"--out"_s,
                                  file,        u"--db"_s,   m_svc->dbUrl()};
        QString out;
        if (stopAt.isEmpty()) {
            QCOMPARE(m_svc->runTool(args.mid(0, 4), &out), 0);
        } else {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"KORVAN_EXPORT_STOP_AT"_s, stopAt);
            p.setProcessEnvironment(env);
            p.start(ServiceProcess::serviceBinary(), args);
            QVERIFY(p.waitForFinished(60000));
            // Stopping at the given point must end the process as a crash. It must leave exactly
            // one batch whose finished_at is still empty.
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            QCOMPARE(value(u"SELECT COUNT(*) FROM export_batches WHERE finished_at = ''"_s).toInt(),
                     1);
            // The next run, told no name, finishes the same batch under its name.
            QCOMPARE(m_svc->runTool({u"export"_s, u"orders"_s}, &out), 0);
        }
        // Only the final file may remain in the directory, with no leftover temporary file.
        QCOMPARE(QDir(outDir.path()).entryList(QDir::Files), QStringList{u"siparisler.csv"_s});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = f.readAll().split('\n');
        // The file ends with a newline, so splitting gives one extra empty element. For example,
        // five order lines give 5 + 2 = 7 elements.
        QCOMPARE(qint64(rows.size()), lines + 2); // header, lines, the empty end
        QSet<QByteArray> ids;
        // The first field of each data row is the order number. The number of distinct values must
        // equal the number of orders, so every order is present.
        for (qsizetype i = 1; i + 1 < rows.size(); ++i)
            ids.insert(rows[i].left(rows[i].indexOf(',')));
        QCOMPARE(qint64(ids.size()), orders);
        QCOMPARE(value(u"SELECT COUNT(*) FROM orders WHERE export_batch IS NULL"_s).toInt(), 0);
        QCOMPARE(value(u"SELECT COUNT(*) FROM export_batches WHERE finished_at = ''"_s).toInt(), 0);
        // A third run has nothing left to export and says so.
        QCOMPARE(m_svc->runTool({u"export"_s, u"orders"_s, u"--out"_s, file}, &out), 0);
        QVERIFY2(out.contains(u"aktarılacak yeni kayıt yok"_s), qPrintable(out));
    }

    // A snapshot marks the customers missing from it inactive and deletes none.
    void fullSnapshotDeactivatesWhatIsMissing()
    {
        // Takes the three active customers with the lowest carino and writes a snapshot that holds
        // only their codes.
        const qint64 customers = value(u"SELECT COUNT(*) FROM customers"_s).toLongLong();
        const qint64 active =
            value(u"SELECT COUNT(*) FROM customers WHERE active = 1"_s).toLongLong();
        QSqlQuery q = runSql(m_db, u"SELECT carikod FROM customers WHERE active = 1 "
                                   "ORDER BY carino LIMIT 3"_s);
        QByteArray file = "cari_kod\n";
        while (q.next())
            file += q.value(0).toString().toUtf8() + "\n";
        QString out;
        QCOMPARE(import(u"customers"_s, file, &out, {u"--full"_s, u"--dry-run"_s}), 0);
        // The dry run reports that all other active customers would be deactivated, for example 17
        // when 20 are active, but the count below stays unchanged.
        QVERIFY2(out.contains(u"pasife alınan %1"_s.arg(active - 3)), qPrintable(out));
        QCOMPARE(value(u"SELECT COUNT(*) FROM customers WHERE active = 1"_s).toLongLong(), active);
        QCOMPARE(import(u"customers"_s, file, &out, {u"--full"_s}), 0);
        QVERIFY2(out.contains(u"değişmeyen 3, pasife alınan %1"_s.arg(active - 3)),
                 qPrintable(out));
        // Only the three listed customers stay active, and the total is unchanged, so no row was
        // deleted.
        QCOMPARE(value(u"SELECT COUNT(*) FROM customers WHERE active = 1"_s).toLongLong(), 3);
        QCOMPARE(value(u"SELECT COUNT(*) FROM customers"_s).toLongLong(), customers);
    }

    // A database from before codes were unique, whose items share a code: nothing of it is
    // changed; the unique index waits and says which code; the import refuses that code and
    // names both items, and loads the rest; once the code is given its own, the index is made.
    void itemsSharingACodeWaitForTheirUniqueIndex()
    {
        // The twin's stokno is one above the highest in the table, so it cannot collide with an
        // existing item.
        const QString code =
            value(u"SELECT code FROM stock_items ORDER BY stokno LIMIT 1"_s).toString();
        const qint64 twin = value(u"SELECT MAX(stokno) + 1 FROM stock_items"_s).toLongLong();
        // Replacing the index with a non-unique one of the same name lets two items share a code.
        runSql(m_db, u"DROP INDEX stock_items_code"_s);
        runSql(m_db, u"CREATE INDEX stock_items_code ON stock_items(code)"_s);
        // The migration row is removed so that the migrate run below attempts that step again.
        runSql(m_db, u"DELETE FROM schema_migrations WHERE version = 19"_s);
        runSql(m_db, u"INSERT INTO stock_items(stokno, code, name) VALUES (?, ?, 'İKİZ')"_s,
               {twin, code});

        QString out;
        // migrate still exits with 0, but it names the shared code and leaves both items in place.
        QCOMPARE(m_svc->runTool({u"migrate"_s}, &out), 0);
        QVERIFY2(out.contains(u"stok kodları tekil değil"_s) && out.contains(code),
                 qPrintable(out));
        QCOMPARE(value(u"SELECT COUNT(*) FROM stock_items WHERE code = ?"_s, {code}).toInt(), 2);

        const QByteArray shared = "stok_kodu,liste_fiyati\n" + code.toUtf8() + ",99\n";
        // The import refuses the shared code on row 2 and names the twin's stokno. An import of an
        // unrelated code still succeeds.
        QCOMPARE(import(u"items"_s, shared, &out), 1);
        QVERIFY2(out.contains(u"satır 2, sütun stok_kodu"_s) && out.contains(QString::number(twin)),
                 qPrintable(out));
        QCOMPARE(import(u"items"_s, "stok_kodu,stok_adi\nTEKIL-1,TEK\n", &out), 0);

        // Once the twin has its own code, migrate can build the index and reports the schema as
        // current.
        runSql(m_db, u"UPDATE stock_items SET code = ? WHERE stokno = ?"_s,
               {QString(code + u"-2"_s), twin});
        QCOMPARE(m_svc->runTool({u"migrate"_s}, &out), 0);
        QVERIFY2(out.contains(u"schema up to date"_s), qPrintable(out));
        QCOMPARE(import(u"items"_s, shared, &out), 0);
        QVERIFY2(out.contains(u"değişen 1"_s), qPrintable(out));
        // The index now holds: a second item under a code is refused by the database itself.
        QSqlQuery q(m_db);
        QVERIFY(q.prepare(u"INSERT INTO stock_items(stokno, code, name) VALUES (?, ?, 'X')"_s));
        q.addBindValue(twin + 1);
        q.addBindValue(code);
        // The insert must fail because the unique index now exists.
        QVERIFY(!q.exec());
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
