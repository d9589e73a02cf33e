// Feeds arbitrary bytes through what a stranger reaches first: the frame
// decoder, request parsing, table and record decoding, and the dispatcher's
// checks and handlers (against an empty, migrated database, with and without
// a valid session). A fault is a crash, a hang or a sanitizer report.
//
//   korvan-fuzz-request --runs 20000 [--seed N]   seeded random mutations
//   (libFuzzer build)   korvan-fuzz-request -runs=1000000 corpus/

#include "frame.h"
#include "fuzzdriver.h"
#include "message.h"
#include "methods/auth.h"
#include "records.h"
#include "server/dispatcher.h"
#include "store/store.h"
#include "table.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvan;

namespace {

// State shared by every input: the directory holding the database, one dispatcher, and a session
// token for the fuzz user.
struct World
{
    // Holds fuzz.db; world() never deletes the World, so the directory stays for the whole
    // process.
    QTemporaryDir dir;
    std::unique_ptr<service::Dispatcher> dispatcher;
    // Copied into a request's auth so the second dispatch runs with a valid session.
    QString token;
};

// Built on the first call only, through a static local, so configuring, migrating and seeding the
// database happen once per process rather than per input.
World &world()
{
    static World *w = [] {
        qSetMessagePattern(u"%{message}"_s);
        // Every message but a fatal one is dropped; a fatal one is printed and aborts, so qFatal
        // in setup or in the code under test becomes a crash the run records, and log noise is
        // silenced.
        qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
            if (t == QtFatalMsg) {
                fprintf(stderr, "%s\n", qPrintable(m));
                abort();
            }
        });
        auto *w = new World;
        QString err;
        if (!service::Store::configure(w->dir.filePath(u"fuzz.db"_s), &err) ||
            !service::Store::migrate(&err))
            qFatal("fuzz database: %s", qPrintable(err));
        // One active user of type 3 whose password is 1234, the same password the seeds' login
        // block sends.
        service::exec(u"INSERT INTO users(user_name, password_hash, user_type, active, carino) "
                      "VALUES ('fuzz', ?, 3, 1, 0)"_s,
                      {service::auth::hashPassword(u"1234"_s)});
        // Reads back the row inserted just above for the id and stored hash that issueToken takes.
        const auto fuzzUser = service::firstRow(
            u"SELECT id, password_hash FROM users WHERE user_name = 'fuzz'"_s, {});
        w->token = service::auth::issueToken(fuzzUser->at(0).toInt(), u"FUZZ-PC"_s,
                                             fuzzUser->at(1).toString());
        w->dispatcher = std::make_unique<service::Dispatcher>();
        return w;
    }();
    return *w;
}

// Counters for the closing line: frames that decoded and inputs that parsed as requests.
qint64 g_frames = 0, g_requests = 0;

// Drives three separate paths over the same bytes: the frame decoder, request dispatch, and table
// and record decoding.
void oneInput(const QByteArray &bytes)
{
    World &w = world();
    // Frames, fed in uneven pieces; the first byte picks the piece size.
    wire::FrameDecoder decoder(64 * 1024);
    // Piece size runs from 1 to 97, e.g. a first byte of 0x05 gives 6, so frame boundaries land at
    // varied points within appends.
    const int piece = bytes.isEmpty() ? 1 : 1 + (uchar(bytes[0]) % 97);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        decoder.append(bytes.mid(at, piece));
        QByteArray payload;
        // Drains every complete frame after each append, since one append may complete several.
        for (;;) {
            const auto st = decoder.next(&payload);
            if (st != wire::FrameDecoder::Status::Frame)
                break;
            ++g_frames;
            // Payloads go to the response reader; only a crash or a sanitizer report counts, so
            // the result is dropped.
            Q_UNUSED(wire::Response::fromJson(payload, nullptr));
        }
        // Once the decoder has seen a length above its 64 KiB limit, the remaining pieces are not
        // appended.
        if (decoder.announcedLength() > decoder.limit())
            break;
    }
    // The whole input as one request, with and without a valid session.
    QString err;
    // The raw input, not the decoded frames, is parsed as a request.
    if (auto req = wire::Request::fromJson(bytes, &err)) {
        ++g_requests;
        // The first dispatch runs without auth and meets the session checks; the second carries
        // the fuzz token and reaches the handlers.
        Q_UNUSED(w.dispatcher->dispatch(*req, {u"fuzz"_s}));
        req->auth = w.token;
        const auto r = w.dispatcher->dispatch(*req, {u"fuzz"_s});
        Q_UNUSED(r.response.toJson());
    }
    // Tables and records from the same bytes.
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    if (!o.isEmpty()) {
        Q_UNUSED(wire::Table::fromJson(o, &err));
        wire::TSonucBilgisi b;
        b.fromJson(o);
        Q_UNUSED(b.toJson());
    }
}

} // namespace

#ifdef KORVAN_LIBFUZZER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reports draw text: a GUI application (offscreen) has the fonts.
    fuzz::makeApplication();
    // Copies the buffer into a QByteArray, since libFuzzer's data is only valid during this call.
    oneInput(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#else

namespace {

// Valid requests for a spread of methods plus two tables, then each again as a full frame followed
// by a half frame.
QList<QByteArray> seeds()
{
    // Compact JSON naming TServerMethods1.<method>; with login set, a user and password object is
    // added.
    auto req = [](const QString &method, const QJsonArray &params, bool login = false) {
        QJsonObject o{{u"method"_s, QString(u"TServerMethods1."_s + method)},
                      {u"params"_s, params}};
        if (login)
            o.insert(u"login"_s, QJsonObject{{u"user"_s, u"FUZZ"_s}, {u"password"_s, u"1234"_s}});
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    // A record in type/fields form, sent in params where a handler takes a session.
    const QJsonObject session{{u"type"_s, u"baglantiu.TSonucBilgisi"_s},
                              {u"fields"_s, QJsonObject{{u"FCARINO"_s, 1}, {u"FSirano"_s, 1}}}};
    QList<QByteArray> s = {
        req(u"EchoString"_s, {u"merhaba"_s}),
        req(u"BuyukGetir"_s, {u"PC-1"_s}, true),
        req(u"SifremiUnuttum"_s, {u"PC-1"_s}),
        req(u"StokAraGetir"_s, {u"FREN"_s, session}),
        req(u"SepetEkle2"_s,
            {session, 1, 5, u""_s, u""_s, 2.0, 20.0, 1.0, 0.0, 1, 0, 0.0, 0.0, 0.0}),
        req(u"SepetGuncelle2"_s,
            {session, 1, 5, u""_s, u""_s, 2.0, 20.0, 1.0, 0.0, 1, 3, 0.0, 0.0, 0.0}),
        req(u"SiparisKaydet"_s, {session, 1, 1, 1, u"not"_s, 1, 1}),
        req(u"BakiyeDegistir"_s, {1, 2, 3.5, 1}),
        req(u"CariEkstreVer2"_s, {1, 45000.0, 46000.0}),
        req(u"SepetVer2"_s, {1}),
        R"({"result":{"columns":[{"name":"A","type":"int32"},{"name":"B","type":"string"}],"rows":[[1,"x"],[2,null]]}})",
        R"({"columns":[{"name":"A","type":"double"}],"rows":[[1.5],[1e308]]})",
    };
    // Looping over a copy keeps the appended entries out of the loop, so the 12 seeds become 24.
    for (const QByteArray &p : QList<QByteArray>(s))
        s.append(wire::encodeFrame(p) + wire::encodeFrame(p.left(p.size() / 2)));
    return s;
}

// Replaces a parameter of a request with an odd value, keeping the JSON whole,
// so that the dispatcher's checks and the handlers are reached often.
QByteArray mutateParams(const QByteArray &b, QRandomGenerator &rng)
{
    // Input that is not a JSON object or has an empty params array comes back unchanged.
    QJsonObject o = QJsonDocument::fromJson(b).object();
    QJsonArray params = o.value(u"params"_s).toArray();
    if (params.isEmpty())
        return b;
    // Boundary numbers, a NUL inside a string, a 5000-character string, SQL-like and path-like
    // text, and values of the wrong JSON type.
    const QList<QJsonValue> odd = {
        QJsonValue(0),
        QJsonValue(-1),
        QJsonValue(1e-300),
        QJsonValue(1e308),
        QJsonValue(-1e308),
        QJsonValue(2147483647),
        QJsonValue(4294967296.0),
        QJsonValue(0.5),
        QJsonValue(QString(u"a"_s + QChar(0) + u"b"_s)),
        QJsonValue(QString(5000, u'ş')),
        QJsonValue(u""_s),
        QJsonValue(u"' OR 1=1 --"_s),
        QJsonValue(u"../../etc/passwd"_s),
        QJsonValue(QJsonValue::Null),
        QJsonValue(true),
        QJsonValue(QJsonArray{1, 2}),
        QJsonValue(QJsonObject{{u"fields"_s, 3}}),
        QJsonValue(QJsonObject{{u"fields"_s, QJsonObject{{u"FCARINO"_s, 1e308}}}})};
    // One or two replacements at random indexes, possibly the same index twice.
    const int n = 1 + rng.bounded(2);
    for (int i = 0; i < n; ++i)
        params[rng.bounded(int(params.size()))] = odd.at(rng.bounded(int(odd.size())));
    o.insert(u"params"_s, params);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Half the time it swaps params values; otherwise it makes 1 to 4 byte-level edits at random
// positions.
QByteArray mutate(QByteArray b, QRandomGenerator &rng, const QList<QByteArray> &pool)
{
    if (rng.bounded(2) == 0)
        return mutateParams(b, rng);
    static const QList<QByteArray> tokens = {"\\u0000",
                                             "1e308",
                                             "-1e308",
                                             "1e-300",
                                             "-1",
                                             "0",
                                             "2147483648",
                                             "null",
                                             "true",
                                             "[]",
                                             "{}",
                                             "\"",
                                             "\\",
                                             "NaN",
                                             "[[[[[[[[",
                                             "}}}}",
                                             ",",
                                             ":",
                                             "\"auth\":\"1.9.x\"",
                                             "\xff\xfe"};
    const int steps = 1 + rng.bounded(4);
    for (int i = 0; i < steps; ++i) {
        // On an empty buffer every edit works at position 0, and the flip and overwrite cases do
        // nothing.
        const qsizetype at = b.isEmpty() ? 0 : rng.bounded(int(b.size()));
        switch (rng.bounded(6)) {
        case 0:
            if (!b.isEmpty())
                b[at] = char(b[at] ^ (1 << rng.bounded(8)));
            break;
        case 1:
            b.insert(at, tokens.at(rng.bounded(int(tokens.size()))));
            break;
        case 2:
            // Removes 0 to 16 bytes, never past the end: with 10 bytes from at onward the count is
            // bounded(11), so 0 to 10.
            b.remove(at, rng.bounded(1 + int(qMin<qsizetype>(16, b.size() - at))));
            break;
        case 3: {
            // Splices up to 63 bytes of a random seed from a random offset; mid stops at that
            // seed's end.
            const QByteArray &o = pool.at(rng.bounded(int(pool.size())));
            const qsizetype from = o.isEmpty() ? 0 : rng.bounded(int(o.size()));
            b.insert(at, o.mid(from, rng.bounded(64)));
            break;
        }
        case 4:
            if (!b.isEmpty())
                b[at] = char(rng.bounded(256));
            break;
        default:
            // Appends up to 7 copies of one random byte.
            b.append(QByteArray(rng.bounded(8), char(rng.bounded(256))));
        }
    }
    return b.left(256 * 1024);
}

} // namespace

// Stand-alone driver: runs each seed unmutated, then the requested number of mutations, each made
// from a fresh pool entry rather than from the previous result.
int main(int argc, char **argv)
{
    fuzz::makeApplication();
    qint64 runs = 20000;
    quint32 seed = 20261212;
    // Arguments are read as flag/value pairs; unknown flags are ignored and a last flag with no
    // value is skipped.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--runs"))
            runs = atoll(argv[i + 1]);
        else if (!strcmp(argv[i], "--seed"))
            seed = quint32(strtoul(argv[i + 1], nullptr, 10));
    }
    // A given seed replays the same sequence, so an input that crashed can be reproduced with
    // --seed.
    QRandomGenerator rng(seed);
    const QList<QByteArray> pool = seeds();
    for (const QByteArray &s : pool)
        oneInput(s);
    for (qint64 n = 0; n < runs; ++n)
        oneInput(mutate(pool.at(rng.bounded(int(pool.size()))), rng, pool));
    // Reached only when no input stopped the process.
    printf("fuzz: %lld inputs (seed %u) without a fault; %lld frames decoded, %lld requests "
           "dispatched\n",
           (long long)(runs + pool.size()), seed, (long long)g_frames, (long long)g_requests);
    return 0;
}

#endif
