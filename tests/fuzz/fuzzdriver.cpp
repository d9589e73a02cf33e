/*
 * Runs a fuzz target, either under libFuzzer, one input per call, or by itself in a loop that
 * first feeds every seed unchanged and then random mutations of randomly picked seeds. A target
 * supplies the input handler, the seeds and the words that mutate() splices in. makeApplication()
 * must run before the target is built, so the offscreen GUI application exists when the target's
 * code needs it. A broken expectation goes through fault(), which prints the input in hex and
 * aborts, so it ends the run the same way a crash does.
 */
#include "fuzzdriver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvan::fuzz {

using namespace Qt::StringLiterals;

namespace {

// Applies 1 to 4 random edits to a copy of the seed. These are bit flips, word or seed-slice
// insertions, removals, byte overwrites, repeated slices or appended bytes. An empty input still
// gets insertions at position 0.
QByteArray mutate(QByteArray b, QRandomGenerator &rng, const Target &t)
{
    const int steps = 1 + rng.bounded(4);
    for (int i = 0; i < steps; ++i) {
        const qsizetype at = b.isEmpty() ? 0 : rng.bounded(int(b.size()));
        switch (rng.bounded(7)) {
        case 0:
            if (!b.isEmpty())
                b[at] = char(b[at] ^ (1 << rng.bounded(8)));
            break;
        case 1:
            if (!t.words.isEmpty())
                b.insert(at, t.words.at(rng.bounded(int(t.words.size()))));
            break;
        case 2:
            // Removes at most 16 bytes and never past the end; for example, at = 10 in a 12-byte
            // input allows 0 to 2 bytes.
            b.remove(at, rng.bounded(1 + int(qMin<qsizetype>(16, b.size() - at))));
            break;
        case 3: {
            const QByteArray &o = t.seeds.at(rng.bounded(int(t.seeds.size())));
            const qsizetype from = o.isEmpty() ? 0 : rng.bounded(int(o.size()));
            b.insert(at, o.mid(from, rng.bounded(64)));
            break;
        }
        case 4:
            if (!b.isEmpty())
                b[at] = char(rng.bounded(256));
            break;
        case 5: // a piece repeated, for the limits
            // A slice of up to 32 bytes repeated up to 200 times can add about 6,400 bytes in one
            // step.
            b.insert(at, b.mid(at, 1 + rng.bounded(32)).repeated(1 + rng.bounded(200)));
            break;
        default:
            b.append(QByteArray(rng.bounded(8), char(rng.bounded(256))));
        }
    }
    // The cap of 262,144 bytes keeps repeated growth from step 5 bounded.
    return b.left(256 * 1024);
}

} // namespace

void fault(const char *what, const QByteArray &input)
{
    // Only the first 2,048 input bytes are printed, as 4,096 hex characters, while the stated size
    // is the full length.
    fprintf(stderr, "fuzz fault: %s\ninput (%lld bytes, hex): %s\n", what,
            static_cast<long long>(input.size()), input.left(2048).toHex().constData());
    abort();
}

void makeApplication()
{
    // QCoreApplication requires argc and argv to stay valid for the application's whole lifetime,
    // so they are static.
    static int argc = 1;
    static char name[] = "korvan-fuzz";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Non-fatal messages are dropped so long runs stay quiet; fatal ones are printed and aborted
    // on, so the fuzzer sees the crash.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
        if (type == QtFatalMsg) {
            fprintf(stderr, "%s\n", qPrintable(m));
            abort();
        }
    });
    new QGuiApplication(argc, argv);
}

int oneForLibFuzzer(const uint8_t *data, size_t size, const std::function<Target()> &make)
{
    // The static is built on the first call only, so the application and the target are set up
    // once per fuzzing process.
    static const Target t = [&] {
        makeApplication();
        return make();
    }();
    t.one(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

int drive(int argc, char **argv, const std::function<Target()> &make)
{
    makeApplication();
    qint64 runs = 20000;
    quint32 seed = 20261213;
    QString seedsDir;
    // Options are read as name/value pairs. An unknown name is skipped with its value, and a
    // trailing name with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--runs"))
            runs = atoll(argv[i + 1]);
        else if (!strcmp(argv[i], "--seed"))
            seed = quint32(strtoul(argv[i + 1], nullptr, 10));
        else if (!strcmp(argv[i], "--seeds"))
            seedsDir = QString::fromLocal8Bit(argv[i + 1]);
    }
    const Target t = make();
    if (!seedsDir.isEmpty()) {
        QDir().mkpath(seedsDir);
        for (const QByteArray &s : t.seeds) {
            // Each seed is named by the SHA-1 of its bytes, so identical seeds share one file. Any
            // open or short write makes the program exit with 1.
            QFile f(QDir(seedsDir).filePath(QString::fromLatin1(
                QCryptographicHash::hash(s, QCryptographicHash::Sha1).toHex())));
            if (!f.open(QIODevice::WriteOnly) || f.write(s) != s.size())
                return 1;
        }
        printf("%lld seeds written to %s\n", static_cast<long long>(t.seeds.size()),
               qPrintable(seedsDir));
        return 0;
    }
    QRandomGenerator rng(seed);
    for (const QByteArray &s : t.seeds)
        t.one(s);
    for (qint64 n = 0; n < runs; ++n)
        t.one(mutate(t.seeds.at(rng.bounded(int(t.seeds.size()))), rng, t));
    printf("%s: %lld inputs (seed %u) without a fault%s\n", argv[0],
           static_cast<long long>(runs + t.seeds.size()), seed,
           t.summary ? qPrintable(u"; "_s + t.summary()) : "");
    return 0;
}

} // namespace korvan::fuzz
