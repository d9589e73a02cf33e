/*
 * Sets the wait cursor only when a GUI application exists and the constructing thread is its
 * thread; m_active makes the destructor restore only a cursor this object set.
 */
#include "waitcursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace korvan::client {

WaitCursorGuard::WaitCursorGuard()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app && QThread::currentThread() == app->thread()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_active = true;
    }
}

WaitCursorGuard::~WaitCursorGuard()
{
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace korvan::client
