#pragma once
// What the client tests share: a temporary home with its XDG folders, a fake
// machine identity, a recording shell, the process end and the message dialog
// replaced by recorders, a seeded service whose user names are upper case (the
// login dialog types in upper case), and a robot that answers modal windows.

#include "serviceprocess.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace korvan::client {
class Tacilisreklam;
class Tgirisform;
} // namespace korvan::client

namespace korvan::test {

struct KayitliMesaj
{
    QString metin;
    int tur = 0; // client::MesajTuru
    QList<int> dugmeler;
    int odak = 0;
};

struct BaslatilanProgram
{
    QString program;
    QStringList argumanlar;
};

class IstemciOrtami
{
public:
    // Call before the QApplication exists.
    static void evHazirla();

    // Platform services, hooks and the configuration; starts the service.
    bool kur(QString *hata, ServiceOptions secenekler = {});
    void sifirla(); // between test functions

    ServiceProcess &servis() { return *m_servis; }
    quint16 servisPortu() const { return m_servis->port(); }
    QString webAdresi() const; // "127.0.0.1:<web port>"

    // The machine the client runs on.
    void setBilgisayarId(const QString &id);
    // The desktop's secret store, kept in memory: whether one runs, and what it holds.
    void setKasaCalisiyor(bool calisiyor);
    QHash<QString, QString> kasa() const;

    // Recorded
    QList<KayitliMesaj> mesajlar;
    QList<QUrl> acilanAdresler;
    QList<BaslatilanProgram> baslatilanlar;
    QList<int> sonlandirmalar;
    // The answer of the next message dialogs (a client::MesajSonucu); 0: the focused button.
    int mesajCevabi = 0;

    QStringList mesajMetinleri() const;

private:
    std::unique_ptr<ServiceProcess> m_servis;
};

// Calls the handler for every new modal window until it returns true (handled).
class ModalRobot : public QObject
{
public:
    using Isleyici = std::function<bool(QWidget *modal)>;
    explicit ModalRobot(Isleyici isleyici);
    int islenen() const { return m_islenen; }

private:
    Isleyici m_isleyici;
    QTimer m_zaman;
    int m_islenen = 0;
};

// A robot for the program's start-up: fills in the login dialog once it can be used and
// presses "Giriş" (girisOncesi runs just before), and hands the opening-screen viewer to
// goruntuleyici once its first page has loaded.
std::unique_ptr<ModalRobot>
baslangicRobotu(const QString &ad, const QString &sifre,
                std::function<void(client::Tgirisform &)> girisOncesi,
                std::function<void(client::Tacilisreklam &)> goruntuleyici);

// Calls the handler for every top-level window as it is shown, before any of its
// queued work runs: for windows that may finish faster than a robot's poll.
class GosterimGozcusu : public QObject
{
public:
    using Isleyici = std::function<void(QWidget *pencere)>;
    explicit GosterimGozcusu(Isleyici isleyici);
    ~GosterimGozcusu() override;

protected:
    bool eventFilter(QObject *nesne, QEvent *olay) override;

private:
    Isleyici m_isleyici;
};

} // namespace korvan::test
