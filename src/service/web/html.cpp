/*
 * Escapes text for HTML, reads named values from the settings table and wraps a page body in the
 * common document frame. page() calls setting() twice, once for the firm name and once for the
 * phone, so each page costs two settings queries. It escapes the title, name and phone with esc(),
 * but inserts bodyHtml as it is, so callers must escape whatever they put in it. The finished
 * document is returned as UTF-8 bytes.
 */
#include "web/html.h"

#include "domain/serviceerror.h"
#include "store/store.h"

namespace korvan::service::web {

using namespace Qt::StringLiterals;

QString esc(const QString &text)
{
    QString out;
    // Reserves an eighth more than the input for the longer entities, e.g. 80 characters reserve
    // 90; text with more escapes simply grows the string.
    out.reserve(text.size() + text.size() / 8);
    // The work is done one character at a time, so an '&' already in the input becomes "&amp;" and
    // existing entity text shows literally rather than being interpreted.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'\'':
            // The numeric form is used for the single quote so that single-quoted attributes are
            // covered as well as double-quoted ones.
            out += u"&#39;"_s;
            break;
        default:
            // Control characters other than tab and line breaks have no place in a page.
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                out += u'\uFFFD';
            else
                out += c;
        }
    }
    return out;
}

QString setting(const QString &name, const QString &fallback)
{
    try {
        // Surrounding whitespace is trimmed, so a value that is only blanks counts as missing and
        // gives the fallback.
        const QString v =
            scalar(u"SELECT value FROM settings WHERE name = ?"_s, {name}).toString().trimmed();
        return v.isEmpty() ? fallback : v;
    } catch (const ServiceError &) {
        // Any ServiceError from the query yields the fallback, so a page still renders when the
        // settings cannot be read.
        return fallback;
    }
}

QByteArray page(const QString &title, const QString &bodyHtml)
{
    // The style sheet is built once, on first use, and shared by every later call.
    static const QString style = uR"(
body { margin: 0; font-family: "DejaVu Sans", Tahoma, Arial, sans-serif; background: #f3f4f6; color: #434c58; }
header { background: #fb8102; color: #fff; padding: 14px 28px; }
header a { color: #fff; text-decoration: none; font-size: 22px; font-weight: bold; }
header span { float: right; font-size: 14px; line-height: 28px; }
main { max-width: 760px; margin: 28px auto; background: #fff; padding: 24px 32px; border-radius: 6px;
       box-shadow: 0 1px 4px rgba(0,0,0,.12); }
h1 { font-size: 22px; margin-top: 0; color: #fb8102; }
table.info { border-collapse: collapse; width: 100%; margin-bottom: 18px; }
table.info th { text-align: left; width: 34%; padding: 8px; background: #fff4e8; border-bottom: 1px solid #f0d8bf; }
table.info td { padding: 8px; border-bottom: 1px solid #eee; }
td.amount { font-size: 20px; font-weight: bold; }
form label { display: block; margin: 10px 0 3px; font-weight: bold; font-size: 14px; }
form input, form textarea { width: 100%; box-sizing: border-box; padding: 7px; border: 1px solid #c8ccd2;
       border-radius: 4px; font: inherit; }
form input[readonly] { background: #f3f4f6; }
.row { display: flex; gap: 12px; } .row > div { flex: 1; }
button { margin-top: 18px; background: #fb8102; color: #fff; border: 0; padding: 10px 26px; font-size: 16px;
       border-radius: 4px; cursor: pointer; }
button[disabled] { background: #c8ccd2; cursor: default; }
.error { background: #fdecea; color: #a12622; padding: 10px 14px; border-radius: 4px; margin-bottom: 12px; }
.note { font-size: 13px; color: #6b7280; }
footer { text-align: center; font-size: 12px; color: #6b7280; margin: 18px; }
)"_s;
    const QString firm = setting(u"firm_name"_s, u"Korvan Oto"_s);
    const QString phone = setting(u"firm_phone"_s, QString());
    // The multi-argument arg() fills %1 to %5 in one pass, so a percent sequence inside the title
    // or bodyHtml is not expanded again; %3 appears twice and puts the firm name in both the
    // header and the footer. An empty phone leaves the span empty.
    const QString html = u"<!DOCTYPE html>\n<html lang=\"tr\"><head><meta charset=\"utf-8\">"
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                         "<title>%1</title><style>%2</style></head><body>"
                         "<header><a href=\"/\">%3</a><span>%4</span></header>"
                         "<main>%5</main><footer>%3</footer></body></html>\n"_s.arg(
                             esc(title), style, esc(firm), esc(phone), bodyHtml);
    return html.toUtf8();
}

} // namespace korvan::service::web
