/*
 * Loads a named stylesheet from the resources and applies it over the Fusion style. A missing
 * resource shows an error and leaves the look unchanged.
 */
#include "stil.h"

#include "session/utils.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

namespace korvan::client {

using namespace Qt::StringLiterals;

bool StilUygula(const QString &ad)
{
    QString dosyaAdi = ad;
    // Blanks are removed, so "Amethyst Kamri" reads ":/stil/AmethystKamri.qss".
    dosyaAdi.remove(u' ');
    QFile dosya(u":/stil/"_s + dosyaAdi + u".qss"_s);
    if (!dosya.open(QIODevice::ReadOnly)) {
        MesajGoster(u"Stil bulunamadı: "_s + ad, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
        return false;
    }
    // Without a QApplication nothing is applied, yet true is still returned.
    if (auto *uygulama = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (QStyle *temel = QStyleFactory::create(u"Fusion"_s))
            QApplication::setStyle(temel);
        uygulama->setStyleSheet(QString::fromUtf8(dosya.readAll()));
    }
    return true;
}

} // namespace korvan::client
