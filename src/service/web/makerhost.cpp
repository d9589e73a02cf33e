// The maker's host: the IP echo and the setup download.

#include "web/html.h"
#include "web/webroutes.h"

#include <algorithm>

namespace korvan::service::web {

using namespace Qt::StringLiterals;

WebReply ipEcho(const WebRequest &request)
{
    WebReply r;
    r.contentType = "text/plain; charset=utf-8";
    r.body = request.remoteAddress.toString().toUtf8();
    r.headers.emplaceBack("Cache-Control", "no-store");
    return r;
}

QByteArray setupScript()
{
    // Started by the client as "KorvanSetup.exe /silent". On Linux the
    // "program" is this script: it records that the setup ran and ends.
    static const char script[] = R"sh(#!/bin/sh
# Korvan B2B setup for Linux clients.
#   KorvanSetup.exe /silent   records the update in
#   ${XDG_DATA_HOME:-~/.local/share}/korvan/setup-ran and exits 0.
set -u
silent=0
for arg in "$@"; do
    case "$arg" in
        /silent|/SILENT|/Silent|--silent) silent=1 ;;
    esac
done
if [ "$silent" -ne 1 ]; then
    echo "Korvan B2B kurulumu: sessiz kurulum icin /silent ile calistirin." >&2
    exit 2
fi
data="${XDG_DATA_HOME:-}"
if [ -z "$data" ]; then
    data="${HOME:?HOME is not set}/.local/share"
fi
dir="$data/korvan"
mkdir -p "$dir" || exit 1
tmp="$dir/setup-ran.$$"
{
    echo "version=@VERSION@"
    echo "time=$(date -u +%Y-%m-%dT%H:%M:%SZ)"
} > "$tmp" && mv -f "$tmp" "$dir/setup-ran" || exit 1
exit 0
)sh";
    QByteArray s(script);
    QString version = setting(u"setup_version"_s, u"6"_s);
    // Only digits and dots reach the script.
    if (!std::all_of(version.cbegin(), version.cend(),
                     [](QChar c) { return c.isDigit() || c == u'.'; }))
        version = u"6"_s;
    s.replace("@VERSION@", version.toLatin1());
    return s;
}

WebReply setupProgram(const WebRequest &)
{
    WebReply r;
    r.contentType = "application/octet-stream";
    r.body = setupScript();
    r.headers.emplaceBack("Content-Disposition", "attachment; filename=\"KorvanSetup.exe\"");
    r.headers.emplaceBack("Cache-Control", "no-cache");
    return r;
}

} // namespace korvan::service::web
