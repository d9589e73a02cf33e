// The firm's pages: product photos, the card-payment page, the request form
// and the home page.

#include "domain/serviceerror.h"
#include "methods/auth.h"
#include "methods/throttle.h"
#include "store/store.h"
#include "web/html.h"
#include "web/webroutes.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

namespace korvan::service::web {

using namespace Qt::StringLiterals;

namespace {

// Field limits of the request form.
constexpr int kMaxField = 200;
constexpr int kMaxMessage = 4000;

QString queryValue(const QUrlQuery &q, const QString &key)
{
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

// A value that cannot be shown as text (an undecodable escape) is refused.
bool plausibleText(const QString &s)
{
    for (const QChar c : s)
        if (c == QChar::ReplacementCharacter ||
            (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'))
            return false;
    return true;
}

// Recognises the picture kinds the client can show from their first bytes.
QByteArray sniffImageType(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (data.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (data.startsWith("BM"))
        return "image/bmp";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "image/gif";
    return {};
}

} // namespace

WebReply productPhoto(const WebRequest &request)
{
    const QString id = queryValue(request.query, u"id"_s).trimmed();
    bool ok = false;
    const int stokno = id.toInt(&ok);
    if (id.isEmpty() || !ok || stokno <= 0)
        return WebReply::text(400, u"Geçersiz stok numarası"_s);
    QSqlQuery q = exec(u"SELECT content_type, data FROM stock_pictures WHERE stokno = ? "
                       "ORDER BY seq LIMIT 1"_s,
                       {stokno});
    if (!q.next() || q.value(1).toByteArray().isEmpty())
        return WebReply::text(404, u"Bu ürünün resmi yok"_s);
    WebReply r;
    r.body = q.value(1).toByteArray();
    // The stored type names the picture kind; the bytes decide when it does not.
    QByteArray type = q.value(0).toString().trimmed().toLatin1().toLower();
    const QByteArray sniffed = sniffImageType(r.body);
    if (!sniffed.isEmpty() && (!type.startsWith("image/") || type != sniffed))
        type = sniffed;
    if (!type.startsWith("image/"))
        type = "application/octet-stream";
    r.contentType = type;
    r.headers.emplaceBack("Cache-Control", "public, max-age=3600");
    return r;
}

WebReply paymentPage(const WebRequest &request)
{
    const QString carinoText = queryValue(request.query, u"carino"_s).trimmed();
    bool ok = false;
    const qint64 carino = carinoText.toLongLong(&ok);
    if (carinoText.isEmpty() || !ok || carino < 0)
        return WebReply::text(400, u"Geçersiz cari numarası"_s);
    const QString sube = queryValue(request.query, u"sube"_s);
    const QString firmasi = queryValue(request.query, u"firmasi"_s);
    const QString bakiye = queryValue(request.query, u"bakiye"_s);
    for (const QString &v : {sube, firmasi, bakiye})
        if (v.size() > kMaxField || !plausibleText(v))
            return WebReply::text(400, u"Geçersiz sayfa adresi"_s);

    const QString body =
        u"<h1>Sanal POS ile Ödeme</h1>"
        "<table class=\"info\">"
        "<tr><th>Cari No</th><td id=\"carino\">"_s %
        QString::number(carino) % u"</td></tr><tr><th>Şube</th><td id=\"sube\">"_s % esc(sube) %
        u"</td></tr><tr><th>Firma</th><td id=\"firmasi\">"_s % esc(firmasi) %
        u"</td></tr><tr><th>Güncel Bakiye</th><td id=\"bakiye\" class=\"amount\">"_s % esc(bakiye) %
        u" TL</td></tr></table>"
        "<form onsubmit=\"return false\">"
        "<label>Ödenecek Tutar (TL)</label><input name=\"tutar\" inputmode=\"decimal\">"
        "<label>Kart Üzerindeki İsim</label><input name=\"kartisim\" autocomplete=\"cc-name\">"
        "<label>Kart Numarası</label><input name=\"kartno\" inputmode=\"numeric\" "
        "autocomplete=\"cc-number\">"
        "<div class=\"row\"><div><label>Son Kullanma (AA/YY)</label><input name=\"skt\" "
        "autocomplete=\"cc-exp\"></div>"
        "<div><label>Güvenlik Kodu</label><input name=\"cvv\" inputmode=\"numeric\" "
        "autocomplete=\"cc-csc\"></div></div>"
        "<button type=\"submit\" disabled>Ödeme Yap</button>"
        "<p class=\"note\">Kart ile ödeme şu anda alınamıyor: bankanın sanal POS bağlantısı "
        "tanımlı değil. "
        "Ödeme için lütfen temsilcinizle görüşünüz.</p>"
        "</form>"_s;
    WebReply r = WebReply::html(200, page(u"Sanal POS"_s, body));
    r.headers.emplaceBack("Cache-Control", "no-store");
    return r;
}

namespace {

struct FormField
{
    QString key;     // form key
    QString label;   // caption
    QString missing; // message when blank; empty = may stay blank
    QString column;  // web_requests column; empty = handled apart
};

const QList<FormField> &formFields()
{
    static const QList<FormField> f = {
        {u"firmaadi"_s, u"Firma Adı"_s, u"Firma Adı boş olamaz !"_s, u"firm_name"_s},
        {u"adres1"_s, u"Adres"_s, u"Adres boş olamaz !"_s, u"address1"_s},
        {u"adres2"_s, u"Adres2"_s, QString(), u"address2"_s},
        {u"ilce"_s, u"İlçe"_s, u"İlçe Adı boş olamaz !"_s, u"district"_s},
        {u"sehir"_s, u"Şehir"_s, u"Şehir Adı boş olamaz !"_s, u"city"_s},
        {u"telefon"_s, u"Telefon"_s, u"Telefon  boş olamaz !"_s, u"phone"_s},
        {u"fax"_s, u"Fax"_s, QString(), u"fax"_s},
        {u"vd"_s, u"Vergi Dairesi"_s, QString(), u"tax_office"_s},
        {u"vn"_s, u"Vergi No"_s, QString(), u"tax_no"_s},
        {u"yetkili"_s, u"Yetkili"_s, u"Yetkili  boş olamaz !"_s, u"contact"_s},
        {u"kullaniciadi"_s, u"Kullanıcı Adı"_s, u"Kullanıcı  boş olamaz !"_s, u"user_name"_s},
        {u"sifre"_s, u"Şifre"_s, u"Şifre  boş olamaz !"_s, QString()},
        {u"mail"_s, u"Mail"_s, u"Mail  boş olamaz !"_s, u"email"_s},
        {u"kargoambar"_s, u"Kargo Ambar"_s, QString(), u"cargo_depot"_s},
        {u"mesaj"_s, u"Mesajınız"_s, QString(), u"message"_s},
    };
    return f;
}

QString inputHtml(const FormField &f, const QString &value)
{
    const QString type = f.key == u"sifre"_s  ? u"password"_s
                         : f.key == u"mail"_s ? u"email"_s
                                              : u"text"_s;
    const int limit = f.key == u"mesaj"_s ? kMaxMessage : kMaxField;
    const QString label = u"<label for=\""_s % f.key % u"\">"_s % esc(f.label) % u":</label>"_s;
    if (f.key == u"mesaj"_s)
        return label % u"<textarea id=\"mesaj\" name=\"mesaj\" rows=\"4\" maxlength=\""_s %
               QString::number(limit) % u"\">"_s % esc(value) % u"</textarea>"_s;
    // A password is never written back into the page.
    const QString shown = f.key == u"sifre"_s ? QString() : value;
    return label % u"<input id=\""_s % f.key % u"\" name=\""_s % f.key % u"\" type=\""_s % type %
           u"\" maxlength=\""_s % QString::number(limit) % u"\" value=\""_s % esc(shown) % u"\">"_s;
}

WebReply formPage(int status, const QString &error, qint64 carino, const QString &computerId,
                  const QHash<QString, QString> &values)
{
    QString fields;
    for (const FormField &f : formFields())
        fields += inputHtml(f, values.value(f.key));
    const QString body =
        u"<h1>Korvan Oto B2B İstek Formu</h1>"_s %
        (error.isEmpty() ? QString()
                         : u"<div class=\"error\" id=\"hata\">"_s % esc(error) % u"</div>"_s) %
        u"<p class=\"note\">Bu bilgisayar henüz kayıtlı değil. Bilgilerinizi gönderin, hesabınız "
        "tanımlandığında size haber verilecektir.</p>"
        "<form method=\"post\" action=\"/formmailgonder.aspx\" accept-charset=\"utf-8\">"
        "<input type=\"hidden\" name=\"carino\" value=\""_s %
        QString::number(carino) % u"\"><input type=\"hidden\" name=\"id\" value=\""_s %
        esc(computerId) %
        u"\"><label>Bilgisayar ID:</label><input id=\"bilgisayarid\" readonly value=\""_s %
        esc(computerId) % u"\">"_s % fields % u"<button type=\"submit\">Gönder</button></form>"_s;
    WebReply r = WebReply::html(status, page(u"Korvan Oto B2B İstek Formu"_s, body));
    r.headers.emplaceBack("Cache-Control", "no-store");
    return r;
}

// A few requests per computer and per address, as for the mail sent without a session; the
// buckets are in the database, so every process behind a balancer counts alike.
RateLimiter &formsPerAddress()
{
    static RateLimiter r(u"form-address"_s, 10, 10.0 / 60);
    return r;
}

RateLimiter &formsPerComputer()
{
    static RateLimiter r(u"form-computer"_s, 3, 3.0 / 60);
    return r;
}

bool formAllowed(const QHostAddress &address, const QString &computerId)
{
    Transaction tx;
    const bool allowed = formsPerAddress().allow(address.toString()) &&
                         (computerId.isEmpty() || formsPerComputer().allow(computerId));
    tx.commit();
    return allowed;
}

std::optional<qint64> parseCarino(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < 0 || v > INT32_MAX)
        return std::nullopt;
    return v;
}

WebReply showForm(const WebRequest &request)
{
    const auto carino = parseCarino(queryValue(request.query, u"carino"_s));
    if (!carino)
        return WebReply::text(400, u"Geçersiz cari numarası"_s);
    const QString user = queryValue(request.query, u"kullanici"_s).trimmed();
    const QString id = queryValue(request.query, u"id"_s).trimmed();
    if (user.size() > kMaxField || id.size() > kMaxField || !plausibleText(user) ||
        !plausibleText(id))
        return WebReply::text(400, u"Geçersiz sayfa adresi"_s);
    return formPage(200, QString(), *carino, id, {{u"kullaniciadi"_s, user}});
}

WebReply storeForm(const WebRequest &request)
{
    const QByteArray type = request.contentType.split(';').first().trimmed().toLower();
    if (type != "application/x-www-form-urlencoded")
        return WebReply::text(415, u"Form application/x-www-form-urlencoded olarak gönderilmeli"_s);
    if (request.body.size() > kMaxFormBody)
        return WebReply::text(413, u"Form çok büyük"_s);
    QList<QPair<QString, QString>> pairs;
    if (!parseFormBody(request.body, &pairs))
        return WebReply::text(400, u"Form okunamadı"_s);
    QHash<QString, QString> values;
    for (const auto &[k, v] : std::as_const(pairs))
        if (!values.contains(k))
            values.insert(k, v);

    const auto carino = parseCarino(values.value(u"carino"_s));
    if (!carino)
        return WebReply::text(400, u"Geçersiz cari numarası"_s);
    const QString id = values.value(u"id"_s).trimmed();
    if (id.size() > kMaxField || !plausibleText(id))
        return WebReply::text(400, u"Geçersiz bilgisayar numarası"_s);

    for (const FormField &f : formFields()) {
        QString &v = values[f.key];
        if (f.key != u"sifre"_s && f.key != u"mesaj"_s) {
            // Single-line fields: line breaks and tabs become blanks.
            static const QRegularExpression breaks(u"[\\r\\n\\t\\v\\f]+"_s);
            v = v.replace(breaks, u" "_s).simplified();
        }
        const int limit = f.key == u"mesaj"_s ? kMaxMessage : kMaxField;
        if (v.size() > limit || !plausibleText(v))
            return formPage(400, f.label + u" çok uzun ya da geçersiz karakter içeriyor !"_s,
                            *carino, id, values);
    }
    for (const FormField &f : formFields())
        if (!f.missing.isEmpty() && values.value(f.key).trimmed().isEmpty())
            return formPage(400, f.missing, *carino, id, values);
    static const QRegularExpression mailForm(
        u"^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$"_s);
    if (!mailForm.match(values.value(u"mail"_s)).hasMatch())
        return formPage(400, u"Mail adresi geçersiz !"_s, *carino, id, values);

    if (!formAllowed(request.remoteAddress, id)) {
        WebReply r =
            formPage(429, u"Çok sık istek gönderildi, lütfen bir süre sonra tekrar deneyiniz !"_s,
                     *carino, id, values);
        r.headers.emplaceBack("Retry-After", "600");
        return r;
    }

    QStringList columns{u"created_at"_s, u"kind"_s,    u"computer_id"_s,
                        u"carino"_s,     u"subject"_s, u"password_hash"_s};
    QVariantList binds{QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s),
                       u"yeni"_s,
                       id,
                       *carino > 0 ? QVariant(int(*carino)) : QVariant(),
                       u"Web İstek Formu"_s,
                       auth::hashPassword(values.value(u"sifre"_s))};
    for (const FormField &f : formFields()) {
        if (f.column.isEmpty())
            continue;
        columns << f.column;
        // A field the form did not send is stored as an empty text, not NULL.
        const QString v = values.value(f.key);
        binds << (v.isNull() ? QVariant(u""_s) : QVariant(v));
    }
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << u"?"_s;
    Transaction tx;
    exec(u"INSERT INTO web_requests("_s % columns.join(u", "_s) % u") VALUES ("_s %
             marks.join(u", "_s) % u")"_s,
         binds);
    tx.commit();

    const QString body =
        u"<h1>Teşekkür Ederiz</h1><p id=\"tesekkur\">Sayın "_s % esc(values.value(u"yetkili"_s)) %
        u", isteğiniz alınmıştır. Hesabınız tanımlandığında "_s % esc(values.value(u"mail"_s)) %
        u" adresine haber verilecektir.</p><p class=\"note\">Bilgisayar ID: "_s % esc(id) %
        u"</p>"_s;
    return WebReply::html(200, page(u"Teşekkür Ederiz"_s, body));
}

} // namespace

WebReply requestForm(const WebRequest &request)
{
    return request.method == "POST" ? storeForm(request) : showForm(request);
}

WebReply homePage(const WebRequest &)
{
    const QString firm = setting(u"firm_name"_s, u"Korvan Oto"_s);
    const QString address = setting(u"firm_address"_s, QString());
    const QString phone = setting(u"firm_phone"_s, QString());
    const QString mail = setting(u"firm_email"_s, QString());
    QString contact;
    if (!address.isEmpty())
        contact += u"<tr><th>Adres</th><td>"_s % esc(address) % u"</td></tr>"_s;
    if (!phone.isEmpty())
        contact += u"<tr><th>Telefon</th><td>"_s % esc(phone) % u"</td></tr>"_s;
    if (!mail.isEmpty())
        contact += u"<tr><th>E-posta</th><td><a href=\"mailto:"_s % esc(mail) % u"\">"_s %
                   esc(mail) % u"</a></td></tr>"_s;
    const QString body =
        u"<h1>"_s % esc(firm) %
        u"</h1><p>Otomotiv yedek parça toptancısı. Bayilerimiz siparişlerini Korvan Oto B2B "
        "Programı ile verir; stok, fiyat, sipariş ve cari hesap bilgilerine programdan ulaşır.</p>"_s %
        (contact.isEmpty() ? QString() : u"<table class=\"info\">"_s % contact % u"</table>"_s) %
        u"<p>Bayimiz olmak için <a href=\"/formmailgonder.aspx?carino=0\">istek formunu</a> "
        "doldurabilirsiniz.</p>"_s;
    return WebReply::html(200, page(firm, body));
}

} // namespace korvan::service::web
