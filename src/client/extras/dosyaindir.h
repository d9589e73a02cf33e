#pragma once
// The self-update window: downloads the current setup program from the maker's
// host with progress, saves it in the local application-data folder, starts it
// with "/silent" and ends the program. It opens when the service requires
// another program version than this one.

#include <QDialog>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

namespace korvan::client {

class Baglanti;

class Tdosyaindir : public QDialog
{
    Q_OBJECT

public:
    // Yeni: _y is the version the service requires.
    Tdosyaindir(QWidget *owner, int _y);
    ~Tdosyaindir() override;

    Baglanti *bag = nullptr; // the login connection; not used here

    // <download host>/exe/KorvanSetup.exe, over https when the configuration says so
    static QString indirmeAdresi();
    // <local application data>/KorvanSetup.exe
    static QString hedefDosya();
    // "Bilgi: %45,20  İndirilen: 1,23/2,72 Mb"; empty when the length is unknown.
    static QString ilerlemeMetni(qint64 okunan, qint64 toplam);

    QLabel *sLabel1() const { return m_sLabel1; }
    QLabel *bilgi() const { return m_bilgi; }
    QProgressBar *ProgressBar1() const { return m_progressBar1; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Indir();
    void KurulumuBaslat(const QString &dosya);
    void ReceiveData(qint64 okunan, qint64 toplam);
    void RequestError(const QString &hata);
    void bitti();

    bool m_basladi = false;
    QNetworkAccessManager *m_ag = nullptr;
    QNetworkReply *m_yanit = nullptr;
    QLabel *m_sLabel1 = nullptr;
    QLabel *m_bilgi = nullptr;
    QProgressBar *m_progressBar1 = nullptr;
};

} // namespace korvan::client
