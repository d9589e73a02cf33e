#pragma once
// Filling the session record's machine half, taking the login reply, and the
// external address lookup.

#include "records.h"

#include <QString>

#include <functional>

namespace korvan::client {

// BilgiSayarAdi, BilgisayarKullanici, Icip and BILGISAYARID from this machine, in that order.
void MakineAlanlariniDoldur(wire::TSonucBilgisi &bilgi);

// The login reply copied over the live record, then the machine fields set from
// this machine again and Disip to disIp.
void GirisYanitiniAl(wire::TSonucBilgisi &canli, const wire::TSonucBilgisi &yanit,
                     const QString &disIp);

// GET <host>/ip.php (Config::webUrl) until it succeeds, waiting pauseMs after every failure;
// returns the body without surrounding blanks. Blocks: call it on a worker.
// iptal (when set) is polled; once it returns true the lookup gives up with "". A certificate
// that is not trusted ends it at once with "", its message in guvenlikHatasi.
struct DisIpAyari
{
    QString host; // empty: the configured IP echo host
    int pauseMs = 1000;
    int timeoutMs = 1500; // read time-out: a request with no progress for this long fails
    std::function<bool()> iptal;
};
QString DisIpAl(const DisIpAyari &ayar = {}, QString *guvenlikHatasi = nullptr);

} // namespace korvan::client
