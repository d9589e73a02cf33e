#include "widgets/xlsxexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace korvan::client {

using namespace Qt::StringLiterals;

QStringList xlsxEklentisiYollari()
{
    const QString ad = QStringLiteral(KORVAN_XLSX_DOSYASI);
    QStringList yollar;
    const QString ortam = qEnvironmentVariable("KORVAN_EKLENTI_DIZINI");
    if (!ortam.isEmpty())
        yollar << QDir(ortam).filePath(ad);
    const QDir program(QCoreApplication::applicationDirPath());
    yollar << program.filePath(ad);
    yollar << QDir::cleanPath(program.filePath(QStringLiteral(KORVAN_XLSX_KURULU) + u'/' + ad));
    return yollar;
}

namespace {

XlsxYaziciEklentisi *xlsxEklentisi(QString *neden)
{
    static XlsxYaziciEklentisi *eklenti = nullptr;
    static QString hata;
    static bool denendi = false;
    if (!denendi) {
        denendi = true;
        for (const QString &yol : xlsxEklentisiYollari()) {
            if (!QFileInfo::exists(yol))
                continue;
            // Kept loaded for the rest of the run.
            auto *yukleyici = new QPluginLoader(yol, QCoreApplication::instance());
            eklenti = qobject_cast<XlsxYaziciEklentisi *>(yukleyici->instance());
            if (eklenti)
                break;
            hata = yukleyici->errorString();
            qWarning("xlsx plugin %s: %s", qPrintable(yol), qPrintable(hata));
            delete yukleyici;
        }
    }
    if (!eklenti && neden)
        *neden = hata;
    return eklenti;
}

} // namespace

bool writeXlsx(const QString &path, const Sheet &sheet, QString *error)
{
    QString neden;
    if (XlsxYaziciEklentisi *e = xlsxEklentisi(&neden))
        return e->yaz(path, sheet, error);
    if (error)
        *error = u"Excel dosyası kaydedilemedi: programın Excel yazıcısı (%1) yüklenemedi. "
                 "Programı yeniden kurmayı deneyiniz."_s.arg(QStringLiteral(KORVAN_XLSX_DOSYASI)) +
                 (neden.isEmpty() ? QString() : u"\n"_s + neden);
    return false;
}

} // namespace korvan::client
