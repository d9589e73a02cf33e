// The demo-data generator and the stock search folding: the same seed gives
// the same database, a filled database is never seeded again, the data has
// what the screens need, and the files it carries are valid.

#include "seed/seed.h"
#include "seed/seedmedia.h"
#include "serviceprocess.h"
#include "store/textfold.h"
#include "testdb.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using korvan::test::ServiceOptions;
using korvan::test::ServiceProcess;

namespace {

// Passed to the seed tool as --today, so the date input is the same for every run and the digests
// of two runs with one seed can be compared.
const QString kToday = u"2026-03-02"_s;
// Item count passed as --items; the tests expect exactly this many stock rows and this many
// distinct codes and barcodes.
const int kItems = 1500;

// Opens the database behind a service URL in this process.
QSqlDatabase openDatabase(const QString &url, const QString &connection)
{
    // A connection that fails to open ends the whole test run through qFatal, since every later
    // check depends on it.
    QString error;
    QSqlDatabase db = korvan::test::openServiceDatabase(url, connection, &error);
    if (!db.isOpen())
        qFatal("%s", qPrintable(error));
    return db;
}

using korvan::test::isPostgres;

// Turns one column value into stable text for the digest. A null value becomes a marker that no
// ordinary string clash can produce by accident, unlike an empty string.
QString valueText(const QVariant &v)
{
    if (v.isNull())
        return u"<null>"_s;
    // Byte arrays such as pictures and documents go in as their SHA-256 hex, so a large blob adds
    // only a fixed-length text but any changed byte still changes the table digest.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(
            QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha256).toHex());
    // Doubles are written with 15 significant digits, so a price such as 12.5 always gives "12.5"
    // however the driver returns it.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// One digest per table over every row in key order. Password hashes carry a
// random salt and are left out.
std::map<QString, QByteArray> digests(const QSqlDatabase &db)
{
    // Each table is paired with the column it is ordered by. Ordering by that key makes the digest
    // depend on the rows alone, not on the order the database happens to return them in.
    static const QList<std::pair<QString, QString>> tables = {
        {u"settings"_s, u"name"_s},
        {u"reps"_s, u"id"_s},
        {u"customers"_s, u"carino"_s},
        {u"users"_s, u"id"_s},
        {u"computers"_s, u"computer_id"_s},
        {u"stock_items"_s, u"stokno"_s},
        {u"stock_pictures"_s, u"id"_s},
        {u"basket_lines"_s, u"id"_s},
        {u"orders"_s, u"id"_s},
        {u"order_lines"_s, u"id"_s},
        {u"invoices"_s, u"id"_s},
        {u"invoice_lines"_s, u"id"_s},
        {u"collections"_s, u"id"_s},
        {u"pos_payments"_s, u"id"_s},
        {u"account_movements"_s, u"id"_s},
        {u"documents"_s, u"id"_s},
        {u"opening_screens"_s, u"id"_s},
        {u"announcements"_s, u"id"_s},
        {u"media_files"_s, u"name"_s},
        {u"cargo_companies"_s, u"id"_s},
        {u"delivery_options"_s, u"id"_s},
        {u"cargo_kinds"_s, u"id"_s},
    };
    // Maps each table name to "rows:hash". A table with 1500 rows gives "1500:" and then 64 hex
    // digits, and an empty table starts with "0:", which the same-seed test looks for.
    std::map<QString, QByteArray> out;
    for (const auto &[table, key] : tables) {
        QSqlQuery q(db);
        // Table and key names come only from the fixed list above, so building the SQL with arg()
        // here takes no outside text.
        if (!q.exec(u"SELECT * FROM %1 ORDER BY %2"_s.arg(table, key)))
            qFatal("%s: %s", qPrintable(table), qPrintable(q.lastError().text()));
        QCryptographicHash h(QCryptographicHash::Sha256);
        int rows = 0;
        while (q.next()) {
            ++rows;
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i) {
                if (table == u"users"_s && r.fieldName(i) == u"password_hash"_s)
                    continue;
                // The field name is hashed with its value, so a value that moves to another column
                // changes the digest. The separator after each field and after each row stops two
                // neighbouring values from running together into the same bytes.
                h.addData(QByteArray(r.fieldName(i).toUtf8() + '=' +
                                     valueText(r.value(i)).toUtf8() + '\x1f'));
            }
            h.addData("\x1e");
        }
        // The row count is kept in plain text beside the hash so an empty table can be spotted
        // without comparing hashes.
        out[table] = QByteArray::number(rows) + ':' + h.result().toHex();
    }
    return out;
}

// Arguments for the seed tool. Only the seed number differs between calls, so the size, date and
// web address of the demo data are the same for all three databases.
QStringList seedArgs(quint32 seed)
{
    return {u"seed"_s,   u"--items"_s,          QString::number(kItems),
            u"--seed"_s, QString::number(seed), u"--today"_s,
            kToday,      u"--web-url"_s,        u"http://b2b.example.test"_s};
}

// Runs a query and returns the first column of its first row, or a null QVariant when there is no
// row, which reads as 0 through toInt() and as an empty string through toString(). A failing
// statement ends the run.
QVariant one(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

} // namespace

// Seeds three separate service databases once, two with the same seed and one with another, and
// then checks them. Qt runs the slots in the order they are declared here, which matters because
// the search-index test changes rows in the third database after the other-seed test has read it.
class TestSeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sameSeedGivesSameData();
    void otherSeedGivesOtherData();
    void filledDatabaseIsNotSeededAgain();
    void demoAccountsCanLogIn();
    void dataCoversTheScreens();
    void filesAreValid();
    void searchIndexFollowsTheItems();

    void fold_data();
    void fold();
    void stockSearchTextJoinsFoldedParts();
    void gifDecodesToTheSamePixels_data();
    void gifDecodesToTheSamePixels();
    void animatedGifHasAllFrames();
    void zipArchiveUnpacks();

private:
    // Each process owns its own database. The open connections below must be released before these
    // are destroyed.
    std::unique_ptr<ServiceProcess> m_a, m_b, m_other;
    QSqlDatabase m_dbA, m_dbB, m_dbOther;
    // Digest of the first database, taken right after seeding. The same-seed and no-reseed tests
    // compare against it.
    std::map<QString, QByteArray> m_digestA;
};

void TestSeed::initTestCase()
{
    // Three processes built with default options; each is seeded through runTool, and an exit code
    // of 0 means the tool succeeded.
    m_a = std::make_unique<ServiceProcess>(ServiceOptions{});
    m_b = std::make_unique<ServiceProcess>(ServiceOptions{});
    m_other = std::make_unique<ServiceProcess>(ServiceOptions{});
    QString out;
    QCOMPARE_EQ(m_a->runTool(seedArgs(4711), &out), 0);
    QCOMPARE_EQ(m_b->runTool(seedArgs(4711), &out), 0);
    QCOMPARE_EQ(m_other->runTool(seedArgs(4712), &out), 0);
    // Each database gets its own connection name, because Qt keeps one connection per name and a
    // repeated name would replace the earlier one.
    m_dbA = openDatabase(m_a->dbUrl(), u"a"_s);
    m_dbB = openDatabase(m_b->dbUrl(), u"b"_s);
    m_dbOther = openDatabase(m_other->dbUrl(), u"other"_s);
    m_digestA = digests(m_dbA);
}

void TestSeed::cleanupTestCase()
{
    // The handles are dropped before removeDatabase. Qt reports a connection that is still in use
    // if a QSqlDatabase copy is alive when its name is removed.
    m_dbA = m_dbB = m_dbOther = QSqlDatabase();
    for (const QString &c : {u"a"_s, u"b"_s, u"other"_s})
        QSqlDatabase::removeDatabase(c);
    // The service processes go last, after every connection to their databases has been removed.
    m_a.reset();
    m_b.reset();
    m_other.reset();
}

void TestSeed::sameSeedGivesSameData()
{
    const auto b = digests(m_dbB);
    for (const auto &[table, digest] : m_digestA) {
        // Every table in the list must hold rows, except media_files, which may be left empty.
        QVERIFY2(!digest.startsWith("0:") || table == u"media_files"_s,
                 qPrintable(table + u" is empty"_s));
        // at() throws if a table is missing from the second digest. Both maps come from the same
        // table list, so the keys always match.
        QVERIFY2(digest == b.at(table),
                 qPrintable(table + u" differs between two runs of the same seed"_s));
    }
}

void TestSeed::otherSeedGivesOtherData()
{
    const auto other = digests(m_dbOther);
    // Only two content tables are compared here; the row count below shows the item count stays
    // the same while the contents differ.
    QVERIFY(other.at(u"stock_items"_s) != m_digestA.at(u"stock_items"_s));
    QVERIFY(other.at(u"orders"_s) != m_digestA.at(u"orders"_s));
    // Sizes follow the options, not the seed.
    QCOMPARE(one(m_dbOther, u"SELECT COUNT(*) FROM stock_items"_s).toInt(), kItems);
}

void TestSeed::filledDatabaseIsNotSeededAgain()
{
    QString out;
    // The tool must refuse a second seed with the same seed number and with a different one, and
    // in both cases exit with a non-zero code.
    QVERIFY(m_a->runTool(seedArgs(4711), &out) != 0);
    QVERIFY2(out.contains(u"boş değil"_s), qPrintable(out));
    QVERIFY(m_a->runTool(seedArgs(99), &out) != 0);
    // Nothing changed, not even partly.
    const auto after = digests(m_dbA);
    // Comparing every table against the first digest shows that a refused run wrote nothing, not
    // even a partial set of rows.
    for (const auto &[table, digest] : m_digestA)
        QVERIFY2(digest == after.at(table), qPrintable(table + u" changed"_s));
}

void TestSeed::demoAccountsCanLogIn()
{
    // Each demo account must be bound to a user through its computer id. Together the accounts
    // must cover user types 0 to 4, at least one inactive user and at least one that requires
    // version 7.
    const QList<korvan::service::DemoAccount> accounts = korvan::service::demoAccounts();
    QSet<int> types;
    bool inactive = false, version7 = false;
    for (const auto &a : accounts) {
        QSqlQuery q(m_dbA);
        // The column positions here are the indexes read below: 0 name, 1 type, 2 active, 3
        // required version, 4 customer number, 5 representative, 6 password hash.
        q.prepare(
            u"SELECT u.user_name, u.user_type, u.active, u.required_version, u.carino, u.rep_id, "
            "u.password_hash FROM computers c JOIN users u ON u.id = c.user_id WHERE c.computer_id = ?"_s);
        q.addBindValue(a.computerId);
        QVERIFY(q.exec());
        QVERIFY2(q.next(), qPrintable(a.computerId + u" is not bound"_s));
        QCOMPARE(q.value(0).toString(), a.user);
        QCOMPARE(q.value(1).toInt(), a.userType);
        // The stored hash must not contain the demo password as plain text.
        QVERIFY2(!q.value(6).toString().contains(a.password), "password stored in plain text");
        types.insert(a.userType);
        inactive |= q.value(2).toInt() == 0;
        version7 |= q.value(3).toInt() == 7;
        // Types 1 and 2 are checked as representatives: they need a representative id with
        // customers assigned. Every other type must map to exactly one customer row through its
        // customer number.
        if (a.userType == 1 || a.userType == 2) {
            QVERIFY(q.value(5).toInt() > 0);
            // a representative has customers to choose from
            QVERIFY(one(m_dbA, u"SELECT COUNT(*) FROM customers WHERE rep_id = %1"_s.arg(
                                   q.value(5).toInt()))
                        .toInt() > 0);
        } else {
            QVERIFY(one(m_dbA, u"SELECT COUNT(*) FROM customers WHERE carino = %1"_s.arg(
                                   q.value(4).toInt()))
                        .toInt() == 1);
        }
    }
    // Only the set of types is compared, so several accounts may share a type as long as all five
    // appear.
    QCOMPARE(types, (QSet<int>{0, 1, 2, 3, 4}));
    QVERIFY(inactive);
    QVERIFY(version7);
    // The first account is pinned to fixed values, so the order of the list is part of what is
    // checked.
    QCOMPARE(accounts.first().computerId, u"DEMO-BAYI-01"_s);
    QCOMPARE(accounts.first().user, u"bayi1"_s);
    QCOMPARE(accounts.first().password, u"1234"_s);
    QCOMPARE(accounts.first().userType, 3);
}

void TestSeed::dataCoversTheScreens()
{
    // Customer number 1001 is the one these checks treat as the demo dealer.
    const QSqlDatabase &db = m_dbA;
    // every order state for the demo dealer, open balances and partial deliveries
    QCOMPARE(one(db, u"SELECT COUNT(DISTINCT status) FROM orders WHERE carino = 1001"_s).toInt(),
             6);
    QVERIFY(
        one(db,
            u"SELECT COUNT(*) FROM order_lines WHERE carino = 1001 AND closed = 0 AND quantity > delivered"_s)
            .toInt() > 0);
    QVERIFY(
        one(db, u"SELECT COUNT(*) FROM order_lines WHERE delivered > 0 AND delivered < quantity"_s)
            .toInt() > 0);
    // No line may be over-delivered or have a negative delivered amount, whatever its state.
    QCOMPARE(
        one(db, u"SELECT COUNT(*) FROM order_lines WHERE delivered > quantity OR delivered < 0"_s)
            .toInt(),
        0);
    // a basket for the demo dealer, with a campaign item in it
    QVERIFY(one(db, u"SELECT COUNT(*) FROM basket_lines WHERE carino = 1001 AND campaign > 0"_s)
                .toInt() > 0);

    // stock: every state, VAT 18 or 20, sensible campaign prices, new items
    QCOMPARE(one(db, u"SELECT COUNT(DISTINCT state) FROM stock_items"_s).toInt(), 6);
    // Rows with a NULL vat_rate do not match NOT IN, so this count covers only non-null rates.
    QCOMPARE(one(db, u"SELECT COUNT(*) FROM stock_items WHERE vat_rate NOT IN (18, 20)"_s).toInt(),
             0);
    QVERIFY(one(db, u"SELECT COUNT(*) FROM stock_items WHERE campaign > 0"_s).toInt() > 0);
    // A campaign price must lie strictly between zero and the list price.
    QCOMPARE(one(db,
                 u"SELECT COUNT(*) FROM stock_items WHERE campaign > 0 AND (campaign_price <= 0 OR "
                 "campaign_price >= list_price)"_s)
                 .toInt(),
             0);
    QVERIFY(one(db, u"SELECT COUNT(*) FROM stock_items WHERE is_new = 1"_s).toInt() > 0);
    QCOMPARE(one(db, u"SELECT COUNT(*) FROM stock_items WHERE list_price <= 0"_s).toInt(), 0);
    // Any item flagged as having a picture must have at least one row in stock_pictures.
    QCOMPARE(one(db, u"SELECT COUNT(*) FROM stock_items i WHERE has_picture = 1 AND NOT EXISTS "
                     u"(SELECT 1 FROM "
                     "stock_pictures p WHERE p.stokno = i.stokno)"_s)
                 .toInt(),
             0);
    QCOMPARE(one(db, u"SELECT COUNT(DISTINCT code) FROM stock_items"_s).toInt(), kItems);
    QCOMPARE(one(db, u"SELECT COUNT(DISTINCT barcode) FROM stock_items"_s).toInt(), kItems);

    // the search column is what the service computes for the item
    QSqlQuery q(db);
    // About one item in 97 is sampled. If stokno runs from 1 to 1500, rows 1, 98, ... 1456 are
    // picked, which is 16 rows and meets the check for more than 10 below.
    QVERIFY(q.exec(
        u"SELECT code, oem1, oem2, oem3, oem4, name, search_text FROM stock_items WHERE stokno % 97 = 1"_s));
    int checked = 0;
    while (q.next()) {
        ++checked;
        // The stored column must equal stockSearchText over code, the four OEM numbers and name,
        // in that order.
        QCOMPARE(q.value(6).toString(),
                 korvan::service::stockSearchText({q.value(0).toString(), q.value(1).toString(),
                                                   q.value(2).toString(), q.value(3).toString(),
                                                   q.value(4).toString(), q.value(5).toString()}));
    }
    QVERIFY(checked > 10);

    // the statement: movements for invoices (with lines) and collections, a
    // card payment whose collection leads to it, and no orphan references
    QVERIFY(
        one(db,
            u"SELECT COUNT(*) FROM account_movements WHERE carino = 1001 AND invoice_id IS NOT NULL"_s)
            .toInt() > 0);
    QVERIFY(
        one(db,
            u"SELECT COUNT(*) FROM account_movements WHERE carino = 1001 AND type_name = 'Tahsilat'"_s)
            .toInt() > 0);
    // Every invoice needs at least one line. This also covers the next check, where an invoice
    // with no lines would give a NULL sum and so never be counted.
    QCOMPARE(one(db, u"SELECT COUNT(*) FROM invoices i WHERE NOT EXISTS (SELECT 1 FROM "
                     u"invoice_lines l WHERE "
                     "l.invoice_id = i.id)"_s)
                 .toInt(),
             0);
    // The grand total may differ from the sum of net plus VAT of its lines by at most 0.05, which
    // leaves room for rounding.
    QCOMPARE(
        one(db,
            u"SELECT COUNT(*) FROM invoices i WHERE ABS(i.grand_total - (SELECT SUM(net_amount + "
            "vat_amount) FROM invoice_lines l WHERE l.invoice_id = i.id)) > 0.05"_s)
            .toInt(),
        0);
    // At least one card payment of the demo dealer must point to a collection of the same dealer.
    QVERIFY(one(db,
                u"SELECT COUNT(*) FROM pos_payments p JOIN collections c ON c.id = p.collection_id "
                "WHERE p.carino = 1001 AND c.carino = 1001"_s)
                .toInt() > 0);
    // A movement that names an invoice or collection belonging to another customer counts as an
    // orphan here, not only one whose target is missing.
    QCOMPARE(
        one(db,
            u"SELECT COUNT(*) FROM account_movements m WHERE (m.invoice_id IS NOT NULL AND NOT "
            u"EXISTS "
            "(SELECT 1 FROM invoices i WHERE i.id = m.invoice_id AND i.carino = m.carino)) OR "
            "(m.collection_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM collections c WHERE c.id = "
            "m.collection_id AND c.carino = m.carino))"_s)
            .toInt(),
        0);

    // shipping choices: every cargo kind has companies, some with warnings
    QCOMPARE(
        one(db,
            u"SELECT COUNT(*) FROM cargo_kinds k WHERE NOT EXISTS (SELECT 1 FROM cargo_companies c "
            "WHERE c.cargo_kind_id = k.id)"_s)
            .toInt(),
        0);
    // At least one cargo company must carry a non-empty warning text.
    QVERIFY(one(db, u"SELECT COUNT(*) FROM cargo_companies WHERE warning <> ''"_s).toInt() > 0);
    QVERIFY(one(db, u"SELECT COUNT(*) FROM delivery_options"_s).toInt() > 0);
    // A missing setting row reads as an empty string through one(), so this fails when the row is
    // absent as well as when it is blank.
    QVERIFY(
        !one(db, u"SELECT value FROM settings WHERE name = 'ticker_text'"_s).toString().isEmpty());
    // Must match the --web-url given in seedArgs.
    QCOMPARE(one(db, u"SELECT value FROM settings WHERE name = 'web_base_url'"_s).toString(),
             u"http://b2b.example.test"_s);
    QVERIFY(one(db, u"SELECT COUNT(*) FROM opening_screens"_s).toInt() > 0);
    QVERIFY(one(db, u"SELECT COUNT(*) FROM announcements"_s).toInt() > 0);
}

void TestSeed::filesAreValid()
{
    // Each document is checked by the extension of its file name.
    const QSqlDatabase &db = m_dbA;
    QSqlQuery q(db);
    QVERIFY(q.exec(u"SELECT file_name, data FROM documents ORDER BY id"_s));
    QSet<QString> kinds;
    while (q.next()) {
        const QString name = q.value(0).toString();
        const QByteArray data = q.value(1).toByteArray();
        // section(-1) takes the text after the last dot and toLower makes the check ignore case,
        // so "Katalog.PDF" gives "pdf". A name without a dot yields the whole name and falls
        // through to the non-empty check.
        const QString ext = name.section(u'.', -1).toLower();
        kinds.insert(ext);
        // A PDF must start with its header and end with the end marker; trimmed() allows trailing
        // whitespace after the marker.
        if (ext == u"pdf"_s)
            QVERIFY2(data.startsWith("%PDF-") && data.trimmed().endsWith("%%EOF"),
                     qPrintable(name));
        else if (ext == u"xlsx"_s || ext == u"docx"_s || ext == u"zip"_s)
            QVERIFY2(data.startsWith("PK\x03\x04") && data.contains("PK\x05\x06"),
                     qPrintable(name));
        else if (ext == u"jpg"_s || ext == u"png"_s)
            QVERIFY2(!QImage::fromData(data).isNull(), qPrintable(name));
        else
            QVERIFY2(!data.isEmpty(), qPrintable(name));
    }
    QVERIFY(kinds.contains(u"pdf"_s) && kinds.contains(u"xlsx"_s) && kinds.contains(u"docx"_s) &&
            kinds.contains(u"jpg"_s) && kinds.contains(u"zip"_s) && kinds.contains(u"txt"_s));

    // Only the first payment's receipt is checked, and only its PDF header.
    const QByteArray receipt =
        one(db, u"SELECT receipt_pdf FROM pos_payments ORDER BY id"_s).toByteArray();
    QVERIFY(receipt.startsWith("%PDF-"));

    // The banner must be an animated GIF of at least two frames. Its size matches the "few
    // colours" row of the GIF encoder test.
    QByteArray banner =
        one(db, u"SELECT data FROM media_files WHERE name = 'banner'"_s).toByteArray();
    QBuffer buf(&banner);
    QImageReader reader(&buf, "gif");
    QVERIFY(reader.canRead());
    QVERIFY(reader.imageCount() >= 2);
    QCOMPARE(reader.size(), QSize(409, 100));

    // Every picture in these two tables must decode with the JPEG reader named explicitly, not
    // only by guessing the format.
    for (const QString &table : {u"opening_screens"_s, u"announcements"_s}) {
        QSqlQuery s(db);
        QVERIFY(s.exec(u"SELECT picture FROM %1"_s.arg(table)));
        while (s.next())
            QVERIFY(!QImage::fromData(s.value(0).toByteArray(), "JPEG").isNull());
    }
    // Only the first stock picture is decoded; the format is guessed from its bytes.
    QVERIFY(
        !QImage::fromData(one(db, u"SELECT data FROM stock_pictures ORDER BY id"_s).toByteArray())
             .isNull());
}

void TestSeed::searchIndexFollowsTheItems()
{
    // This test writes to the third database, so the digests taken from the other two are
    // unaffected.
    const QSqlDatabase &db = m_dbOther;
    // On PostgreSQL there is no trigger-kept table to compare against; only the presence of the
    // named index is checked, and the test ends there.
    if (isPostgres(db)) {
        // the trigram index is an ordinary index over the column itself (with code punctuation
        // left out), which PostgreSQL keeps with the rows
        QVERIFY(one(db, u"SELECT COUNT(*) FROM pg_indexes WHERE indexname = "
                        "'stock_items_search_compact'"_s)
                    .toInt() == 1);
        return;
    }
    // Counts matches in the stock_search table; scanCount below runs the same LIKE over
    // stock_items itself, so equal counts show that both hold the same texts.
    auto ftsCount = [&](const QString &pattern) {
        QSqlQuery q(db);
        q.prepare(u"SELECT COUNT(*) FROM stock_search WHERE search_text LIKE ?"_s);
        q.addBindValue(pattern);
        if (!q.exec() || !q.next())
            qFatal("%s", qPrintable(q.lastError().text()));
        return q.value(0).toInt();
    };
    auto scanCount = [&](const QString &pattern) {
        QSqlQuery q(db);
        q.prepare(u"SELECT COUNT(*) FROM stock_items WHERE search_text LIKE ?"_s);
        q.addBindValue(pattern);
        if (!q.exec() || !q.next())
            qFatal("%s", qPrintable(q.lastError().text()));
        return q.value(0).toInt();
    };
    // the index built after the bulk load finds what a full scan finds
    for (const QString &text :
         {u"fren balatası"_s, u"amortisör ön"_s, u"SİLİNDİR"_s, u"30"_s, u"-00"_s}) {
        // Search words are folded the same way as the stored column before being wrapped in %, so
        // "amortisör ön" is searched as "%AMORTISOR ON%".
        const QString pattern = u'%' + korvan::service::foldSearchText(text) + u'%';
        QCOMPARE(ftsCount(pattern), scanCount(pattern));
        // A pattern that matched nothing in both places would pass the comparison without proving
        // anything, so each must also find at least one item.
        QVERIFY2(scanCount(pattern) > 0, qPrintable(text));
    }
    // and keeps up with changes through its triggers
    QSqlQuery q(db);
    // Item 7 is expected to exist. After the update, exactly one indexed row holds the new text.
    QVERIFY(
        q.exec(u"UPDATE stock_items SET search_text = 'ZZQ-1 | KIRMIZI KAPAK' WHERE stokno = 7"_s));
    QCOMPARE(ftsCount(u"%KIRMIZI KAPAK%"_s), 1);
    // The inserted row and the updated row 7 both contain the prefix, so the count is 2.
    QVERIFY(q.exec(
        u"INSERT INTO stock_items(stokno, code, name, search_text) VALUES (999999, 'ZZQ-2', 'X', "
        "'ZZQ-2 | MAVI KAPAK')"_s));
    QCOMPARE(ftsCount(u"%ZZQ-%"_s), 2);
    // After both rows are deleted, the index must drop them too, and the wider KAPAK search must
    // still agree with a scan.
    QVERIFY(q.exec(u"DELETE FROM stock_items WHERE stokno IN (7, 999999)"_s));
    QCOMPARE(ftsCount(u"%ZZQ-%"_s), 0);
    QCOMPARE(ftsCount(u"%KAPAK%"_s), scanCount(u"%KAPAK%"_s));
}

void TestSeed::fold_data()
{
    // Each row gives an input and its expected folded form: upper case, Turkish and other accents
    // stripped, runs of blanks collapsed to one space, ends trimmed, punctuation kept.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("lower turkish") << u"çğıöşü"_s << u"CGIOSU"_s;
    QTest::newRow("upper turkish") << u"ÇĞİÖŞÜ"_s << u"CGIOSU"_s;
    QTest::newRow("dotted i") << u"istanbul"_s << u"ISTANBUL"_s;
    QTest::newRow("dotless i") << u"Işık"_s << u"ISIK"_s;
    QTest::newRow("capital dotted I") << u"İZMİR"_s << u"IZMIR"_s;
    QTest::newRow("part name") << u"Fren Balatası Ön"_s << u"FREN BALATASI ON"_s;
    QTest::newRow("already folded") << u"FREN BALATASI"_s << u"FREN BALATASI"_s;
    QTest::newRow("blank runs") << u"  amortisör \t\t arka  sağ  "_s << u"AMORTISOR ARKA SAG"_s;
    QTest::newRow("line breaks") << u"yağ\nfiltresi\r\n"_s << u"YAG FILTRESI"_s;
    QTest::newRow("non-breaking space") << u"rot\u00A0başı"_s << u"ROT BASI"_s;
    QTest::newRow("oem number") << u"1k0 615 301 aa"_s << u"1K0 615 301 AA"_s;
    QTest::newRow("punctuation kept") << u"04465-02220/ön"_s << u"04465-02220/ON"_s;
    QTest::newRow("circumflex") << u"kâğıt hâlâ"_s << u"KAGIT HALA"_s;
    QTest::newRow("other accents") << u"Citroën Škoda é"_s << u"CITROEN SKODA E"_s;
    // A lower-case i followed by a combining dot folds to a single I; the combining mark is
    // dropped, not kept as a second character.
    QTest::newRow("combining dot") << u"i\u0307"_s << u"I"_s;
    QTest::newRow("sharp s") << u"straße"_s << u"STRASSE"_s;
    // Empty input and input that is only blanks both fold to an empty string.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only blanks") << u" \t "_s << QString();
}

void TestSeed::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    const QString once = korvan::service::foldSearchText(text);
    QCOMPARE(once, folded);
    // Folding must be idempotent: folding an already folded result leaves it unchanged.
    QCOMPARE(korvan::service::foldSearchText(once), once);
}

void TestSeed::stockSearchTextJoinsFoldedParts()
{
    using korvan::service::stockSearchText;
    // Empty and blank-only parts are dropped, the rest are folded and joined with " | ", so five
    // parts give three pieces here.
    QCOMPARE(
        stockSearchText({u"frs-01"_s, QString(), u"  "_s, u"34 11 676"_s, u"Fren  diski ön"_s}),
        u"FRS-01 | 34 11 676 | FREN DISKI ON"_s);
    // An empty list gives an empty string, not a lone separator.
    QCOMPARE(stockSearchText({}), QString());
}

void TestSeed::gifDecodesToTheSamePixels_data()
{
    // Each row gives an image size and how many palette colours its pixels use.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("colours");
    QTest::newRow("one pixel") << QSize(1, 1) << 64;
    QTest::newRow("flat") << QSize(120, 40) << 1;
    QTest::newRow("noise, table resets") << QSize(320, 240) << 64;
    QTest::newRow("few colours") << QSize(409, 100) << 3;
}

void TestSeed::gifDecodesToTheSamePixels()
{
    QFETCH(QSize, size);
    QFETCH(int, colours);
    // only colours of the encoder's palette, so nothing is lost in reduction
    QList<QRgb> palette;
    // Levels r*85 give 0, 85, 170 and 255 per channel, so the palette has 64 colours and entry
    // r*16 + g*4 + b holds that mix.
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 4; ++g)
            for (int b = 0; b < 4; ++b)
                palette << qRgb(r * 85, g * 85, b * 85);
    // A fixed generator seed makes the pixels, and so any failure, the same on every run.
    QRandomGenerator rng(42);
    QImage img(size, QImage::Format_RGB32);
    // With 64 colours any entry can appear. Otherwise the pick is multiplied by 21, so for 3
    // colours the entries are 0, 21 and 42, which are black, (85,85,85) and (170,170,170), and for
    // 1 colour only black.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(
                x, y,
                palette[(colours == 64 ? int(rng.bounded(64)) : int(rng.bounded(colours)) * 21) %
                        64]);

    QByteArray gif = korvan::service::seed::encodeGif({img}, 10);
    QVERIFY(gif.startsWith("GIF89a"));
    // The decoded image is converted to the source format before the comparison, so only the
    // pixels and size decide the result.
    QImage decoded = QImage::fromData(gif, "GIF").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(decoded.size(), size);
    // An exact match means the round trip through the encoder lost nothing, including on the 320
    // by 240 noise row.
    QCOMPARE(decoded, img);
}

void TestSeed::animatedGifHasAllFrames()
{
    QList<QImage> frames;
    // Three solid frames of different colours, so reading them in order shows whether frames were
    // kept and in which order.
    for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage f(50, 20, QImage::Format_RGB32);
        f.fill(c);
        frames << f;
    }
    QByteArray gif = korvan::service::seed::encodeGif(frames, 50);
    QBuffer buf(&gif);
    QImageReader reader(&buf, "gif");
    QCOMPARE(reader.imageCount(), 3);
    // Each frame is sampled at a different point, corners included, so a frame that was only
    // partly written would show.
    QCOMPARE(reader.read().pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(reader.read().pixel(10, 10), qRgb(0, 255, 0));
    QCOMPARE(reader.read().pixel(49, 19), qRgb(0, 0, 255));
}

void TestSeed::zipArchiveUnpacks()
{
    // The archive is checked with an outside unzip program; the test fails with a message when
    // none is on the path.
    const QString unzip = QStandardPaths::findExecutable(u"unzip"_s);
    QVERIFY2(!unzip.isEmpty(), "unzip is needed to check the archive (scripts/install-deps)");
    // The entries cover compressible text, a single byte, random bytes that do not compress, an
    // empty file and non-ASCII names inside a folder.
    QByteArray big;
    for (int i = 0; i < 2000; ++i)
        big += "satır " + QByteArray::number(i) + " fren balatası\n";
    const QByteArray small("x");
    QByteArray random(4096, Qt::Uninitialized);
    // A fixed seed gives the same random bytes on each run.
    QRandomGenerator rng(7);
    for (char &c : random)
        c = char(rng.bounded(256));
    const QByteArray zip = korvan::service::seed::zipArchive({{u"metin.txt"_s, big},
                                                              {u"klasör/küçük.txt"_s, small},
                                                              {u"rastgele.bin"_s, random},
                                                              {u"boş"_s, {}}});
    QTemporaryDir dir;
    QFile f(dir.filePath(u"a.zip"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(zip);
    f.close();
    QProcess test;
    // unzip -t reads each entry and checks it without extracting.
    test.start(unzip, {u"-t"_s, f.fileName()});
    QVERIFY(test.waitForFinished());
    const QByteArray report = test.readAllStandardOutput();
    QVERIFY2(test.exitCode() == 0, report.constData());
    QVERIFY(report.contains("No errors detected"));
    // unzip -p writes the named entry to standard output, which is then compared byte for byte
    // with the input.
    auto extract = [&](const QString &name) {
        QProcess p;
        p.start(unzip, {u"-p"_s, f.fileName(), name});
        p.waitForFinished();
        return p.readAllStandardOutput();
    };
    QCOMPARE(extract(u"metin.txt"_s), big);
    QCOMPARE(extract(u"rastgele.bin"_s), random);
    // (a name outside ASCII is matched by unzip's locale; -t has read and checked it)
}

// QTEST_MAIN is used here, unlike QTEST_GUILESS_MAIN, so an application object is in place for the
// image code used by these tests.
QTEST_MAIN(TestSeed)
#include "test_seed.moc"
