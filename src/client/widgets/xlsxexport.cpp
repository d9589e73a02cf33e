/*
 * Hands workbook writing to a plugin loaded at most once per run, and turns a plugin that is
 * missing or fails to load into a Turkish error message.
 */
#include "widgets/xlsxexport.h"

#include "platform/eklenti.h"

namespace korvan::client {

using namespace Qt::StringLiterals;

namespace {

// Tried once per run.
XlsxYaziciEklentisi *xlsxEklentisi(QString *neden)
{
    static QString hata;
    // A function-local static is initialised once, so a failed load is remembered and its reason
    // stays in hata for later calls.
    static XlsxYaziciEklentisi *const eklenti =
        eklentiYukle<XlsxYaziciEklentisi>(QStringLiteral(KORVAN_XLSX_DOSYASI), &hata);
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
