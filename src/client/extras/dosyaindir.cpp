/*
 * Runs the self-update. When first shown, the dialog starts one download, shows progress as text
 * and as a bar, and on success writes the body atomically to the target file. It then makes the
 * file executable, launches it with /silent and ends the program. Any network, length or write
 * failure shows an error and ends the program as well. m_yanit is the shared state: Indir sets it,
 * bitti clears it, and the destructor aborts it while it is still pending.
 */
#include "dosyaindir.h"

#include "config.h"
#include "platform/platform.h"
#include "platform/sonlandir.h"
#include "remote/webtrust.h"
#include "session/utils.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

Tdosyaindir::Tdosyaindir(QWidget *owner, int _y) : QDialog(owner)
{
    setObjectName(u"Tdosyaindir"_s);
    setWindowTitle(u"Dosya İndir"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    resize(520, 300);

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);

    m_sLabel1 = new QLabel(this);
    m_sLabel1->setObjectName(u"sLabel1"_s);
    QFont buyuk(u"Tahoma"_s);
    buyuk.setPixelSize(27);
    m_sLabel1->setFont(buyuk);
    m_sLabel1->setAlignment(Qt::AlignCenter);
    m_sLabel1->setWordWrap(true);
    m_sLabel1->setStyleSheet(u"color: rgb(67, 76, 88);"_s);
    m_sLabel1->setText(u"Korvan Oto B2B Programının\nYeni versiyonu indirilecektir\n"
                       "Lütfen Bekleyiniz...!\nVersion: "_s +
                       QString::number(_y) + u'-' + QString::number(Config::kProgramVersion));
    duzen->addWidget(m_sLabel1, 1);

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(u"Panel1"_s);
    auto *panelDuzeni = new QVBoxLayout(panel1);
    panelDuzeni->setContentsMargins(8, 4, 8, 8);
    m_bilgi = new QLabel(panel1);
    m_bilgi->setObjectName(u"bilgi"_s);
    QFont kalin(u"Tahoma"_s);
    kalin.setPixelSize(13);
    kalin.setBold(true);
    m_bilgi->setFont(kalin);
    m_progressBar1 = new QProgressBar(panel1);
    m_progressBar1->setObjectName(u"ProgressBar1"_s);
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);
    panelDuzeni->addWidget(m_bilgi);
    panelDuzeni->addWidget(m_progressBar1);
    duzen->addWidget(panel1);

    m_ag = new QNetworkAccessManager(this);
    // Cookies are neither stored nor sent: the manager has no jar, and the request sets manual
    // cookie control.
    m_ag->setCookieJar(nullptr);
}

Tdosyaindir::~Tdosyaindir()
{
    // Disconnecting first keeps the finished signal that abort emits from reaching bitti on a
    // dialog that is being destroyed.
    if (m_yanit) {
        m_yanit->disconnect(this);
        m_yanit->abort();
    }
}

QString Tdosyaindir::indirmeAdresi()
{
    const Config c = Config::current();
    return c.webUrl(c.downloadHost, u"/exe/KorvanSetup.exe"_s);
}

QString Tdosyaindir::hedefDosya()
{
    QString klasor = platform::folders().localAppData();
    // Falls back to the home folder when no application-data folder is reported. mkpath makes sure
    // the folder exists before anything is saved there.
    if (klasor.isEmpty())
        klasor = QDir::homePath();
    QDir().mkpath(klasor);
    return QDir(klasor).filePath(u"KorvanSetup.exe"_s);
}

QString Tdosyaindir::ilerlemeMetni(qint64 okunan, qint64 toplam)
{
    // A total of zero, or -1 when the length is unknown, gives an empty text.
    if (toplam <= 0)
        return {};
    const QLocale yerel;
    // Example: 1,290,000 of 2,850,000 bytes gives 45.26 percent and 1.23/2.72 Mb, written with the
    // locale's decimal separator.
    const double yuzde = double(okunan) / double(toplam) * 100.0;
    const double mb = 1024.0 * 1024.0;
    return u"Bilgi: %"_s + yerel.toString(yuzde, 'f', 2) + u"  İndirilen: "_s +
           yerel.toString(double(okunan) / mb, 'f', 2) + u'/' +
           yerel.toString(double(toplam) / mb, 'f', 2) + u" Mb"_s;
}

void Tdosyaindir::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *ekran = screen())
        move(ekran->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // FormActivate: the first activation starts the download.
    QTimer::singleShot(0, this, &Tdosyaindir::Indir);
}

void Tdosyaindir::Indir()
{
    if (m_basladi)
        return;
    m_basladi = true;

    const QString hedef = hedefDosya();
    // A file left over from an earlier run is removed before the download begins.
    if (QFile::exists(hedef))
        QFile::remove(hedef);

    QNetworkRequest istek{QUrl(indirmeAdresi())};
    // The transfer is aborted after 60 seconds without data. Redirects are followed only when they
    // do not go from https to http.
    istek.setTransferTimeout(60000);
    istek.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
    istek.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    istek.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    istek.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,"
                                 "image/webp,image/apng,*/*;q=0.8");
    istek.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    istek.setHeader(QNetworkRequest::UserAgentHeader,
                    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                    "Gecko) Chrome/60.0.3112.32 Safari/537.36"_s);
    // The reply is kept in m_yanit so that both bitti and the destructor can reach it.
    m_yanit = verifiedGet(*m_ag, istek);
    connect(m_yanit, &QNetworkReply::downloadProgress, this, &Tdosyaindir::ReceiveData);
    connect(m_yanit, &QNetworkReply::finished, this, &Tdosyaindir::bitti);
}

void Tdosyaindir::ReceiveData(qint64 okunan, qint64 toplam)
{
    if (toplam <= 0)
        return;
    m_bilgi->setText(ilerlemeMetni(okunan, toplam));
    // The bar counts in thousandths, so that a file of any size (a few bytes or beyond
    // 2 GB) fills it exactly when it is complete.
    m_progressBar1->setMaximum(1000);
    // Example: 512 of 2048 bytes gives 250. qBound keeps the value within 0..1000 even if more
    // bytes arrive than were announced.
    m_progressBar1->setValue(int(qBound(qint64(0), okunan * 1000 / toplam, qint64(1000))));
}

void Tdosyaindir::bitti()
{
    // The member is cleared first so the destructor no longer aborts this reply. deleteLater keeps
    // the reply usable for the rest of this function.
    QNetworkReply *yanit = m_yanit;
    m_yanit = nullptr;
    yanit->deleteLater();

    const int durum = yanit->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (yanit->error() != QNetworkReply::NoError) {
        // An HTTP error page is no setup program: it is reported, never started.
        const QString guvensiz = untrustedPeer(yanit);
        // The message prefers the untrusted-peer text, then an HTTP status with its reason phrase,
        // such as "HTTP 404 Not Found", then Qt's error string.
        RequestError(
            !guvensiz.isEmpty() ? guvensiz
            : durum >= 400
                ? u"HTTP %1 %2"_s.arg(durum).arg(
                      yanit->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                : yanit->errorString());
        return;
    }
    const QByteArray govde = yanit->readAll();
    const QVariant uzunluk = yanit->header(QNetworkRequest::ContentLengthHeader);
    // This is checked only when the server sent a Content-Length. A body shorter or longer than
    // announced is refused.
    if (uzunluk.isValid() && uzunluk.toLongLong() != govde.size()) {
        RequestError(
            u"Dosya eksik indirildi (%1/%2 bayt)"_s.arg(govde.size()).arg(uzunluk.toLongLong()));
        return;
    }

    const QString hedef = hedefDosya();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial setup program behind.
    QSaveFile dosya(hedef);
    if (!dosya.open(QIODevice::WriteOnly) || dosya.write(govde) != govde.size() ||
        !dosya.commit()) {
        RequestError(dosya.errorString());
        return;
    }
    // Adds execute permission for the owner and the user so the saved file can be started as a
    // program.
    QFile::setPermissions(hedef,
                          QFile::permissions(hedef) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    KurulumuBaslat(hedef);
}

void Tdosyaindir::KurulumuBaslat(const QString &dosya)
{
    platform::shell().startProgram(dosya, {u"/silent"_s});
    // The program ends right after the installer is launched; done then closes the dialog as
    // accepted.
    ProgramiSonlandir(0);
    done(QDialog::Accepted);
}

void Tdosyaindir::RequestError(const QString &hata)
{
    MesajGoster(u"Hata Oluştu !\nHata: "_s + hata, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
    // A failed update also ends the program, and the dialog closes as rejected.
    ProgramiSonlandir(0);
    done(QDialog::Rejected);
}

} // namespace korvan::client
