#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace korvan::client {

// A plugin file of the program, in the order the loader looks: $KORVAN_EKLENTI_DIZINI, beside
// the program (a build tree), and the installed plugin folder (<libdir>/korvan-b2b beside
// <bindir>).
QStringList eklentiYollari(const QString &dosya);

// The first of those files whose instance `uygun` takes, kept loaded for the rest of the run;
// false when none does, with the last loader's error in *hata.
bool eklentiAra(const QString &dosya, const std::function<bool(QObject *)> &uygun,
                QString *hata = nullptr);

template <class T> T *eklentiYukle(const QString &dosya, QString *hata = nullptr)
{
    T *bulunan = nullptr;
    eklentiAra(
        dosya, [&](QObject *o) { return (bulunan = qobject_cast<T *>(o)) != nullptr; }, hata);
    return bulunan;
}

} // namespace korvan::client
