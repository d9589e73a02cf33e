// Pictures, the banner and ticker, opening screens and announcements, the
// published documents and the counts behind the tab badges.

#include "methods/methods.h"
#include "methods/registry.h"
#include "reports/ledger.h"
#include "store/store.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>

namespace korvan::service::methods {

using namespace Qt::StringLiterals;
using wire::ColumnType;

namespace {

// The item's picture with the lowest seq, as raw bytes; the handlers below differ only in how they
// send this result.
QByteArray mainPicture(int stokno)
{
    return scalar(u"SELECT data FROM stock_pictures WHERE stokno = ? ORDER BY seq LIMIT 1"_s,
                  {stokno})
        .toByteArray();
}

// Bytes stored under a fixed name; used by the banner and parsevo handlers.
QByteArray mediaFile(const QString &name)
{
    return scalar(u"SELECT data FROM media_files WHERE name = ?"_s, {name}).toByteArray();
}

// Streams the picture bytes unchanged, as httpResimVer does.
void resimVer5(CallContext &c)
{
    c.setStream(mainPicture(c.integer(u"stokno"_s)));
}

// The picture as a JSON array with one number (0 to 255) per byte; boy is
// the number of bytes.
void resimVer6(CallContext &c)
{
    const QByteArray bytes = mainPicture(c.integer(u"stokno"_s));
    QJsonArray a;
    // The cast through unsigned char keeps bytes above 127 positive, so a byte with all bits set
    // is sent as 255 and not -1.
    for (char b : bytes)
        a.append(int(static_cast<unsigned char>(b)));
    c.setOut(u"boy"_s, wire::int64ToJson(bytes.size()));
    c.setResult(a);
}

void httpResimVer(CallContext &c)
{
    c.setStream(mainPicture(c.integer(u"stokno"_s)));
}

// A preview of at most 200 by 200 pixels as base64 JPEG text; empty when
// the item has no picture or the picture cannot be read.
void kucukResimVer(CallContext &c)
{
    QImage img;
    const QByteArray bytes = mainPicture(c.integer(u"stokno"_s));
    // Both an empty result and bytes QImage cannot decode give the same empty answer.
    if (bytes.isEmpty() || !img.loadFromData(bytes)) {
        c.setResult(QString());
        return;
    }
    // Only larger pictures are shrunk, never enlarged; 800 by 400 becomes 200 by 100 because the
    // aspect ratio is kept.
    if (img.width() > 200 || img.height() > 200)
        img = img.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // RGB32 forces every pixel opaque before the JPEG is written at quality 85.
    img.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", 85);
    c.setResult(QString::fromLatin1(out.toBase64()));
}

// The full picture as base64 text; boy is its length in bytes before encoding.
void buyukResimVer(CallContext &c)
{
    const QByteArray bytes = mainPicture(c.integer(u"stokno"_s));
    // boy counts raw bytes, while the text is longer: 3000 bytes come out as 4000 base64
    // characters.
    c.setOut(u"boy"_s, int(bytes.size()));
    c.setResult(QString::fromLatin1(bytes.toBase64()));
}

void bannerResimVer(CallContext &c)
{
    c.setStream(mediaFile(u"banner"_s));
}

void parsevoVer(CallContext &c)
{
    c.setStream(mediaFile(u"parsevo"_s));
}

// The text is read from the ledger's ticker_text setting.
void kayanYaziGetir(CallContext &c)
{
    c.setResult(ledger::setting(u"ticker_text"_s));
}

// Opening screens and announcements share one shape.
enum class Screens { Opening, Announcements };

// The table name comes only from the enum, so the SQL built with it can name just these two
// tables.
QString screenTable(Screens s)
{
    return s == Screens::Opening ? u"opening_screens"_s : u"announcements"_s;
}

// A negative limit fetches every active screen. Ordering by sira_no and then id gives a fixed
// order, so an offset always points at the same screen.
QList<wire::TAcilisEkran> screens(Screens s, int offset = 0, int limit = -1)
{
    QString sql = u"SELECT sira_no, picture, title, action FROM %1 WHERE active = 1 "
                  "ORDER BY sira_no, id"_s.arg(screenTable(s));
    // limit 1 with offset 3 gives the fourth active screen in that order.
    if (limit >= 0)
        sql += u" LIMIT %1 OFFSET %2"_s.arg(limit).arg(offset);
    QSqlQuery q = exec(sql);
    QList<wire::TAcilisEkran> out;
    while (q.next()) {
        wire::TAcilisEkran e;
        e.SetSiraNo(q.value(0).toInt());
        // The picture is sent as hex text produced by ledger::hexText.
        e.SetResim(ledger::hexText(q.value(1).toByteArray()));
        e.SetBaslik(q.value(2).toString());
        e.SetArama(q.value(3).toString());
        out.append(e);
    }
    return out;
}

int screenCount(Screens s)
{
    // 0 is the fallback passed to scalar for the count.
    return scalar(u"SELECT COUNT(*) FROM %1 WHERE active = 1"_s.arg(screenTable(s)), {}, 0).toInt();
}

void acilisReklamAdet(CallContext &c)
{
    c.setResult(screenCount(Screens::Opening));
}

// The screen at a position counted from 0; an empty screen past the end.
void acilisReklamVer(CallContext &c)
{
    const int sira = c.integer(u"sira"_s);
    wire::TAcilisEkran e;
    // A negative position is never queried and answers an empty screen.
    if (sira >= 0) {
        const auto found = screens(Screens::Opening, sira, 1);
        if (!found.isEmpty())
            e = found.first();
    }
    c.setResult(e);
}

void acilisEkranlarVer(CallContext &c)
{
    wire::TAcilisEkranlar list;
    // The whole list of active opening screens, unpaged.
    list.items = screens(Screens::Opening);
    c.setResult(list);
}

void acilisEkranlarVer2(CallContext &c)
{
    wire::TAcilisEkranlariki list;
    // Same shape as the opening list, filled from the announcements table.
    list.items = screens(Screens::Announcements);
    c.setResult(list);
}

// The picture column is added last and only when asked for, both in the hints and in the SELECT,
// so the two stay in step.
wire::Table screenTableData(Screens s, bool withPictures)
{
    QList<std::pair<QString, ColumnType>> cols = {{u"SIRANO"_s, ColumnType::Int32},
                                                  {u"BASLIK"_s, ColumnType::String},
                                                  {u"ARAMA"_s, ColumnType::String}};
    if (withPictures)
        cols.append({u"RESIM"_s, ColumnType::Blob});
    // %1 is either ", picture AS resim" or nothing, and %2 is the table.
    return queryTable(u"SELECT sira_no AS sirano, title AS baslik, action AS arama%1 FROM %2 "
                      "WHERE active = 1 ORDER BY sira_no, id"_s.arg(
                          withPictures ? u", picture AS resim"_s : QString(), screenTable(s)),
                      {}, ledger::hintsOf(cols));
}

void acilisEkranlariVerData(CallContext &c)
{
    c.setResult(screenTableData(Screens::Opening, true));
}
void duyuruVer(CallContext &c)
{
    c.setResult(screenTableData(Screens::Announcements, false));
}
void duyuruVer2(CallContext &c)
{
    c.setResult(screenTableData(Screens::Announcements, true));
}

// File-type code of a document by its extension (also the client's icon index).
int fileKind(const QString &path)
{
    // A path without a dot has no extension and gets 0. Only the text after the last dot counts,
    // in upper case, so "a.b.Xlsx" gives 6.
    const QString ext = path.contains(u'.') ? path.section(u'.', -1).toUpper() : QString();
    if (ext == u"PDF"_s)
        return 4;
    if (ext == u"XLSX"_s || ext == u"XLS"_s)
        return 6;
    if (ext == u"BMP"_s || ext == u"PNG"_s || ext == u"JPG"_s)
        return 2;
    if (ext == u"DOC"_s || ext == u"DOCX"_s)
        return 3;
    if (ext == u"PPT"_s || ext == u"PPTX"_s)
        return 5;
    if (ext == u"MDB"_s)
        return 1;
    return 0;
}

// Columns are built in the same order as the values each row appends; the two progress columns sit
// between DOSYAYOL and BOYUT.
wire::Table documentList(bool withProgress)
{
    QList<std::pair<QString, ColumnType>> cols = {{u"SIRANO"_s, ColumnType::Int32},
                                                  {u"ACIKLAMA"_s, ColumnType::String},
                                                  {u"DOSYAYOL"_s, ColumnType::String}};
    if (withProgress)
        cols += {{u"TUR"_s, ColumnType::Int32}, {u"ILERI"_s, ColumnType::Int32}};
    cols += {{u"BOYUT"_s, ColumnType::Int64}, {u"TARIH"_s, ColumnType::DateTime}};
    wire::Table t = ledger::tableWith(cols);
    // LENGTH(data) gives the size without fetching the document's bytes.
    QSqlQuery q = exec(u"SELECT id, description, file_name, LENGTH(data), added_at FROM documents "
                       "WHERE active = 1 ORDER BY sort_order, id"_s);
    while (q.next()) {
        QVariantList r{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
        if (withProgress)
            r += {fileKind(q.value(2).toString()), 0};
        const QString added = q.value(4).toString();
        r += {q.value(3).toLongLong(),
              added.isEmpty() ? QVariant() : wire::Table::coerce(added, ColumnType::DateTime)};
        t.rows.append(r);
    }
    return t;
}

void dosyaListesi(CallContext &c)
{
    c.setResult(documentList(false));
}
void dosyaListesi2(CallContext &c)
{
    c.setResult(documentList(true));
}

// The name a document is saved under on the user's machine: the last part
// of the stored name, without characters no file system takes; never a path.
QString saveName(const QString &stored, int id)
{
    // Only the part after the last slash or backslash is kept, so "docs\a/b.pdf" becomes "b.pdf".
    QString name = stored.section(QRegularExpression(u"[/\\\\]"_s), -1);
    // Removes control characters and < > : " | ? *.
    name.remove(QRegularExpression(u"[\\x00-\\x1f<>:\"|?*]"_s));
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    name = name.trimmed();
    static const QRegularExpression reserved(u"^(CON|PRN|AUX|NUL|COM\\d|LPT\\d)(\\..*)?$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    // With id 7, "con.txt" becomes "belge7.txt", ".pdf" becomes "belge7.pdf", and "CON" becomes
    // "belge7".
    if (name.isEmpty() || name.startsWith(u'.') || reserved.match(name).hasMatch())
        name = u"belge%1"_s.arg(id) +
               (name.contains(u'.') ? u"."_s + name.section(u'.', -1) : QString());
    return name;
}

// A published document: its bytes and the name to save it under.
void sendDocument(CallContext &c, int id)
{
    // Only an active document is sent; a missing or inactive id raises ServiceError.
    QSqlQuery q =
        exec(u"SELECT file_name, data FROM documents WHERE id = ? AND active = 1"_s, {id});
    if (!q.next())
        throw ServiceError(u"Belge bulunamadı (%1)"_s.arg(id));
    c.setOut(u"adi"_s, saveName(q.value(0).toString(), id));
    c.setStream(q.value(1).toByteArray());
}

void belgeIndir(CallContext &c)
{
    // Same handler body as belgeIndir2; sirano is the document's id.
    sendDocument(c, c.integer(u"sirano"_s));
}
void belgeIndir2(CallContext &c)
{
    sendDocument(c, c.integer(u"sirano"_s));
}

// The first published document (the one the list shows on top).
void dosyaIndir(CallContext &c)
{
    // Uses the same order as documentList, so this is the list's first row.
    const QByteArray bytes = scalar(u"SELECT data FROM documents WHERE active = 1 "
                                    "ORDER BY sort_order, id LIMIT 1"_s)
                                 .toByteArray();
    c.setStream(bytes);
}

// Every count starts at 0 and stays there when its query is skipped.
struct Badges
{
    int basket = 0;
    int newItems = 0;
    int campaign = 0;
    int announcements = 0;
    int balances = 0;
    int documents = 0;
};

Badges badgesFor(const CallContext &c, int carino)
{
    Badges b;
    auto count = [](const QString &sql, const QVariantList &binds = {}) {
        return scalar(sql, binds, 0).toInt();
    };
    // With no customer (0 or less), basket and balances stay at 0.
    if (carino > 0) {
        b.basket = count(u"SELECT COUNT(*) FROM basket_lines WHERE carino = ?"_s, {carino});
        // Counts lines with something still open, not quantities; this is the same rule as
        // openBalanceSql in orders.
        b.balances = count(u"SELECT COUNT(*) FROM order_lines WHERE carino = ? AND closed = 0 "
                           "AND quantity - delivered > 0"_s,
                           {carino});
    }
    // New items and documents are counted across all customers.
    b.newItems = count(u"SELECT COUNT(*) FROM stock_items WHERE is_new = 1 AND active = 1"_s);
    // Users of type 4 are offered no campaign items.
    if (c.caller().userType != 4)
        b.campaign = count(u"SELECT COUNT(*) FROM stock_items WHERE campaign > 0 AND active = 1"_s);
    // Counted with the same rule as the announcement list, active rows only.
    b.announcements = screenCount(Screens::Announcements);
    b.documents = count(u"SELECT COUNT(*) FROM documents WHERE active = 1"_s);
    return b;
}

// One row; the client reads the first five values by position, so the
// order of the columns is fixed.
void balonGetir(CallContext &c)
{
    const auto bil = c.record<wire::TSonucBilgisi>(u"bil"_s);
    // A CARINO of 0 or less in bil falls back to the caller's own customer.
    const int carino = bil.CARINO() > 0 ? bil.CARINO() : c.caller().ownCustomer;
    const Badges b = badgesFor(c, carino);
    wire::Table t = ledger::tableWith({{u"SEPET"_s, ColumnType::Int32},
                                       {u"YENISTOK"_s, ColumnType::Int32},
                                       {u"KAMPANYALI"_s, ColumnType::Int32},
                                       {u"DUYURU"_s, ColumnType::Int32},
                                       {u"BAKIYE"_s, ColumnType::Double},
                                       {u"DOSYA"_s, ColumnType::Int32}});
    // The balance count is sent as a double because the BAKIYE column is declared Double.
    t.rows.append(
        {b.basket, b.newItems, b.campaign, b.announcements, double(b.balances), b.documents});
    c.setResult(t);
}

void balonGetir2(CallContext &c)
{
    // carino is taken from the argument as sent, with no fallback to the caller's own customer.
    const Badges b = badgesFor(c, c.integer(u"carino"_s));
    c.setOut(u"sepet"_s, b.basket);
    c.setOut(u"yenistok"_s, b.newItems);
    c.setOut(u"kampnayali"_s, b.campaign);
    c.setOut(u"duyuru"_s, b.announcements);
    c.setOut(u"Bakiye"_s, b.balances);
    c.setOut(u"dosya"_s, b.documents);
    // The counts travel only in the out parameters; the result is always 1.
    c.setResult(1);
}

} // namespace

// These strings are the method names clients call; each is bound to its handler above.
void registerMedia(Registry &r)
{
    r.add(u"ResimVer5"_s, resimVer5);
    r.add(u"ResimVer6"_s, resimVer6);
    r.add(u"HttpResimVer"_s, httpResimVer);
    r.add(u"KucukResimVer"_s, kucukResimVer);
    r.add(u"BuyukResimVer"_s, buyukResimVer);
    r.add(u"BannerResimVer"_s, bannerResimVer);
    r.add(u"ParsevoVer"_s, parsevoVer);
    r.add(u"KayanYaziGetir"_s, kayanYaziGetir);
    r.add(u"AcilisReklamAdet"_s, acilisReklamAdet);
    r.add(u"AcilisREklamVer"_s, acilisReklamVer);
    r.add(u"AcilisEkranlarVer"_s, acilisEkranlarVer);
    r.add(u"AcilisEkranlarVer2"_s, acilisEkranlarVer2);
    r.add(u"AcilisEkranlariVerData"_s, acilisEkranlariVerData);
    r.add(u"DuyuruVer"_s, duyuruVer);
    r.add(u"DuyuruVer2"_s, duyuruVer2);
    r.add(u"DosyaListesi"_s, dosyaListesi);
    r.add(u"DosyaListesi2"_s, dosyaListesi2);
    r.add(u"DosyaIndir"_s, dosyaIndir);
    r.add(u"BelgeIndir"_s, belgeIndir);
    r.add(u"BelgeIndir2"_s, belgeIndir2);
    r.add(u"BalonGetir"_s, balonGetir);
    r.add(u"BalonGetir2"_s, balonGetir2);
}

} // namespace korvan::service::methods
