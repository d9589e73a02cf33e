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

inline QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Saves the window as <dir>/<ad>.png and says so.
inline bool kaydet(QWidget *w, const QDir &dir, const QString &ad)
{
    QCoreApplication::processEvents();
    const QString yol = dir.filePath(ad + QStringLiteral(".png"));
    const bool ok = w->grab().save(yol);
    out() << (ok ? "  " : "  FAILED ") << yol << Qt::endl;
    return ok;
}

// Runs events until the condition holds; usable inside a modal window's loop.
inline bool bekle(const std::function<bool()> &kosul, int ms = 15000)
{
    return QTest::qWaitFor(kosul, ms);
}

} // namespace korvan::test::goruntu
