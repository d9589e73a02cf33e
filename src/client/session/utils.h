#pragma once
// Common utilities of the screens, gathered from the layers that own them: the
// Turkish message dialog (widgets), URL encoding (remote), the program's folders,
// browser discovery and the machine identity (platform).

#include "platform/yardimcilar.h"
#include "remote/baglanti.h"
#include "remote/urlkodla.h"
#include "widgets/mesaj.h"

#include <QString>

namespace korvan::client {

// A file fetched as a stream that did not arrive whole (the transfer broke off, or fewer bytes
// came than the service announced): the earlier file of that name is kept.
inline const QString kDosyaAlinamadi =
    QStringLiteral("Dosya alınamadı: aktarım yarıda kesildi ya da eksik geldi. "
                   "Önceki dosya korundu; lütfen tekrar deneyiniz.");

} // namespace korvan::client
