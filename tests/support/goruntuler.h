#pragma once
// What the screenshot programs share: their output and saving one window's picture.

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QTextStream>
#include <QWidget>

#include <functional>

namespace korvan::test::goruntu {

// The program's report on standard output, UTF-8.
inline QTextStream &out()
{
    static QTextStream s(stdout);
    static const bool utf8 = (s.setEncoding(QStringConverter::Utf8), true);
    Q_UNUSED(utf8);
    return s;
}

// The output folder given as argument `index` (else `varsayilan`), created when missing.
inline QDir cikisKlasoru(int argc, char *argv[], int index, const QString &varsayilan)
{
    const QDir dir(argc > index ? QString::fromLocal8Bit(argv[index]) : varsayilan);
    QDir().mkpath(dir.path());
    return dir;
}

// Saves the picture as <dir>/<ad>.png and says so.
inline bool resmiKaydet(const QPixmap &resim, const QDir &dir, const QString &ad)
{
    const QString yol = dir.filePath(ad + QStringLiteral(".png"));
    const bool ok = resim.save(yol);
    out() << (ok ? "  " : "  FAILED ") << yol << Qt::endl;
    return ok;
}

// Saves the window as <dir>/<ad>.png and says so.
inline bool kaydet(QWidget *w, const QDir &dir, const QString &ad)
{
    QCoreApplication::processEvents();
    return resmiKaydet(w->grab(), dir, ad);
}

// Runs events until the condition holds; usable inside a modal window's loop.
inline bool bekle(const std::function<bool()> &kosul, int ms = 15000)
{
    return QTest::qWaitFor(kosul, ms);
}

} // namespace korvan::test::goruntu
