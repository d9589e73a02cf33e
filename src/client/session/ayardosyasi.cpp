/*
 * Reads and writes a small INI settings file line by line, keeping each line's original text so
 * that comments, blank lines and order survive a save. The same code splits remembered login
 * details between this file and the platform secret store. Each Satir holds its section, its key
 * (empty for headers, comments and blanks) and its raw text. Lookups match section and key without
 * regard to case and use the first match. AyarKaydet touches the secret store only after the file
 * was saved, and AyarOku prefers a plain "sifre" entry in the file over the store.
 */
#include "ayardosyasi.h"

#include "platform/platform.h"
#include "session/utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

const QString kBolum = u"kullanici"_s;
const QString kBilgi = u"bilgi"_s;

// Read and write for the owner only; the folder also gets ExeOwner so that it can be entered.
constexpr auto kYalnizSahibi = QFile::ReadOwner | QFile::WriteOwner;

bool ayni(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString AyarDosyasiYolu()
{
    return QDir(UygulamaKlasoru()).filePath(u"ayar.ini"_s);
}

bool IniDosyasi::yukle(const QString &yol)
{
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString metin = QString::fromUtf8(f.readAll());
    // The byte-order mark is removed so the first line's section or key does not start with
    // U+FEFF.
    if (metin.startsWith(QChar(0xFEFF)))
        metin.remove(0, 1);
    m_satirlar.clear();
    QString bolum;
    const QStringList satirlar = metin.split(u'\n');
    for (int i = 0; i < satirlar.size(); ++i) {
        QString s = satirlar.at(i);
        if (s.endsWith(u'\r'))
            s.chop(1);
        // Text ending in a newline splits into a final empty piece; dropping it stops each save
        // from adding a blank line.
        if (i == satirlar.size() - 1 && s.isEmpty())
            break;
        const QString t = s.trimmed();
        Satir satir{bolum, {}, s};
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            // Section names are trimmed, so "[ kullanici ]" becomes "kullanici"; the header line
            // itself belongs to the new section.
            bolum = t.mid(1, t.size() - 2).trimmed();
            satir.bolum = bolum;
        } else if (!t.startsWith(u';') && t.contains(u'=')) {
            satir.anahtar = t.left(t.indexOf(u'=')).trimmed();
        }
        m_satirlar.append(satir);
    }
    return true;
}

bool IniDosyasi::kaydet(const QString &yol) const
{
    // The folder and the file are the user's alone.
    const QString klasor = QFileInfo(yol).absolutePath();
    QDir().mkpath(klasor);
    QFile::setPermissions(klasor, kYalnizSahibi | QFile::ExeOwner);
    QSaveFile f(yol);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(kYalnizSahibi);
    QString metin;
    for (const Satir &s : m_satirlar)
        metin += s.metin + u"\r\n"_s;
    f.write(metin.toUtf8());
    // commit replaces the target only if every write succeeded, so a failed save leaves the old
    // file in place.
    return f.commit();
}

std::optional<QString> IniDosyasi::deger(const QString &bolum, const QString &anahtar) const
{
    for (const Satir &s : m_satirlar) {
        if (!s.anahtar.isEmpty() && ayni(s.bolum, bolum) && ayni(s.anahtar, anahtar)) {
            const QString t = s.metin.trimmed();
            // The value is what follows the first '=', trimmed, with one pair of matching outer
            // quotes removed: `isim = "ali veli"` gives `ali veli`, while a lone `"` is kept.
            QString d = t.mid(t.indexOf(u'=') + 1).trimmed();
            if (d.size() >= 2 && ((d.startsWith(u'"') && d.endsWith(u'"')) ||
                                  (d.startsWith(u'\'') && d.endsWith(u'\''))))
                d = d.mid(1, d.size() - 2);
            return d;
        }
    }
    return std::nullopt;
}

void IniDosyasi::degerYaz(const QString &bolum, const QString &anahtar, const QString &deger)
{
    const QString satir = anahtar + u'=' + deger;
    // This tracks the last line of the section, including blank lines that follow it before the
    // next header.
    qsizetype sonBolumSatiri = -1;
    for (qsizetype i = 0; i < m_satirlar.size(); ++i) {
        Satir &s = m_satirlar[i];
        if (!ayni(s.bolum, bolum))
            continue;
        sonBolumSatiri = i;
        // An existing key is rewritten in place and keeps its position, but any original spacing
        // on that line is lost.
        if (!s.anahtar.isEmpty() && ayni(s.anahtar, anahtar)) {
            s.metin = satir;
            return;
        }
    }
    // A missing section is appended at the end, with its header.
    if (sonBolumSatiri < 0) {
        m_satirlar.append({bolum, {}, u'[' + bolum + u']'});
        m_satirlar.append({bolum, anahtar, satir});
        return;
    }
    // After the section's last key, before any blank lines that close it.
    qsizetype yer = sonBolumSatiri;
    // This steps back over trailing blank lines. For "[k]", "a=1", "", "[x]", the last section
    // line is the blank at index 2, yer moves to 1, and the key goes in at index 2, before the
    // blank.
    while (yer > 0 && m_satirlar.at(yer).anahtar.isEmpty() &&
           m_satirlar.at(yer).metin.trimmed().isEmpty() &&
           ayni(m_satirlar.at(yer - 1).bolum, bolum))
        --yer;
    m_satirlar.insert(yer + 1, {bolum, anahtar, satir});
}

void IniDosyasi::sil(const QString &bolum, const QString &anahtar)
{
    // Removes every matching line, not only the first.
    m_satirlar.removeIf([&](const Satir &s) {
        return !s.anahtar.isEmpty() && ayni(s.bolum, bolum) && ayni(s.anahtar, anahtar);
    });
}

bool IniDosyasi::mantiksal(const QString &bolum, const QString &anahtar, bool varsayilan) const
{
    const auto d = deger(bolum, anahtar);
    if (!d)
        return varsayilan;
    bool ok = false;
    // Base 0 also accepts forms such as "0x1"; text that is not a number, such as "evet", gives
    // the default.
    const int n = d->toInt(&ok, 0);
    return ok ? n != 0 : varsayilan;
}

std::optional<HatirlananGiris> AyarOku(const QString &yol)
{
    IniDosyasi ini;
    if (!QFile::exists(yol) || !ini.yukle(yol))
        return std::nullopt;
    HatirlananGiris g;
    // The remember setting defaults to on when the key is missing.
    g.hatirla = ini.mantiksal(kBolum, u"hatırla"_s, true);
    g.isim = ini.deger(kBolum, u"isim"_s).value_or(QString());
    if (const auto eski = ini.deger(kBolum, u"sifre"_s)) {
        g.sifre = *eski;
    } else if (g.hatirla && !g.isim.isEmpty()) {
        const auto okunan = platform::secrets().read(g.isim);
        if (okunan.status == platform::SecretStore::Status::Ok)
            g.sifre = okunan.secret;
    }
    return g;
}

bool AyarKaydet(const QString &yol, const QString &isim, const QString &sifre, bool hatirla,
                SifreSaklama *saklama)
{
    IniDosyasi ini;
    if (QFile::exists(yol))
        ini.yukle(yol);
    const QString eskiIsim = ini.deger(kBolum, u"isim"_s).value_or(QString());
    ini.degerYaz(kBolum, u"isim"_s, isim);
    // Any plain-text password is dropped on each save.
    ini.sil(kBolum, u"sifre"_s);
    ini.degerYaz(kBolum, u"hatırla"_s, hatirla ? u"1"_s : u"0"_s);
    if (!ini.kaydet(yol))
        return false;
    platform::SecretStore &kasa = platform::secrets();
    // The old name's secret is removed when the name changed; this comparison is case-sensitive,
    // unlike the INI lookups.
    if (!eskiIsim.isEmpty() && eskiIsim != isim)
        kasa.remove(eskiIsim);
    SifreSaklama sonuc = SifreSaklama::Unutuldu;
    if (hatirla && !isim.isEmpty()) {
        // A failed store write is reported as KasaYok, yet the function still returns true because
        // the file was saved.
        sonuc = kasa.write(isim, sifre) == platform::SecretStore::Status::Ok
                    ? SifreSaklama::Kasada
                    : SifreSaklama::KasaYok;
    } else if (!isim.isEmpty()) {
        // When remembering is off, the stored secret of that name is deleted.
        kasa.remove(isim);
    }
    if (saklama)
        *saklama = sonuc;
    return true;
}

bool KasaYokDenildi(const QString &yol)
{
    IniDosyasi ini;
    // A missing or unreadable file counts as not yet said.
    return ini.yukle(yol) && ini.mantiksal(kBilgi, u"sifrekasasiyok"_s, false);
}

void KasaYokDendi(const QString &yol)
{
    IniDosyasi ini;
    if (QFile::exists(yol))
        ini.yukle(yol);
    ini.degerYaz(kBilgi, u"sifrekasasiyok"_s, u"1"_s);
    // The result of the save is not checked.
    ini.kaydet(yol);
}

} // namespace korvan::client
