/*
 * Replaces Qt's message output with one line per message on stderr. Each line starts with a syslog
 * priority in angle brackets and is written as key=value pairs. write() maps the message type to a
 * priority and drops the message when it is above the threshold that setLogLevel sets, though
 * fatal messages always pass. It appends a category pair for any category other than the default.
 * The threshold is an atomic, so it can be set while messages are being written.
 */
#include "app/journallog.h"

#include <QHash>

#include <atomic>
#include <cstdio>

namespace korvan::service::cli {

using namespace Qt::StringLiterals;

namespace {

// The lowest priority written, as syslog counts (7 debug … 3 error).
std::atomic<int> g_threshold{6};

int priority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 7;
    case QtInfoMsg:
        return 6;
    case QtWarningMsg:
        return 4;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 2;
    }
    // Reached only for a type the switch does not name, which is then logged as info.
    return 6;
}

// A line that already reads key=value … is kept; anything else is quoted as one value.
// (No static objects here: Qt may log while the program's statics are being destroyed.)
QString asPairs(const QString &text)
{
    QString line = text;
    line.replace(u'\n', u' ');
    qsizetype i = 0;
    // Example: "port=8080 up" is returned as it is, while "Listening on 8080" becomes
    // msg="Listening on 8080".
    while (i < line.size() && ((line[i] >= u'a' && line[i] <= u'z') || line[i] == u'_'))
        ++i;
    // The key must be lowercase letters or '_', and the value must start right after '='; "port="
    // and "port= 1" are quoted instead.
    if (i > 0 && i + 1 < line.size() && line[i] == u'=' && !line[i + 1].isSpace())
        return line;
    return u"msg="_s + logValue(line);
}

void write(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const int p = priority(type);
    // A higher number is less severe: with the threshold at 6, debug messages (7) are dropped.
    if (p > g_threshold && type != QtFatalMsg)
        return;
    QString line = u"<%1>"_s.arg(p) + asPairs(text);
    if (context.category && qstrcmp(context.category, "default") != 0)
        line += u" category="_s + QString::fromLatin1(context.category);
    line += u'\n';
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

QString logValue(const QString &value)
{
    QString v = value;
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
    // Example: a"b becomes "a\"b".
    v.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s).replace(u'\n', u' ');
    return u'"' + v + u'"';
}

void installJournalLog()
{
    qInstallMessageHandler(write);
}

bool setLogLevel(const QString &level)
{
    static const QHash<QString, int> levels{
        {u"debug"_s, 7}, {u"info"_s, 6}, {u"warning"_s, 4}, {u"error"_s, 3}};
    // Case and surrounding spaces are ignored; an unknown name returns false and leaves the
    // threshold as it was.
    const auto it = levels.find(level.trimmed().toLower());
    if (it == levels.end())
        return false;
    g_threshold = *it;
    return true;
}

QString logLevel()
{
    switch (g_threshold) {
    case 7:
        return u"debug"_s;
    case 6:
        return u"info"_s;
    case 4:
        return u"warning"_s;
    // setLogLevel stores only 7, 6, 4 or 3, so this branch stands for 3.
    default:
        return u"error"_s;
    }
}

} // namespace korvan::service::cli
