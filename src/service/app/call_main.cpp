// korvan-call: calls one method of the order service from the command line.
//
//   korvan-call [--host H] [--port P] [--tls [--ca FILE | --pin sha256:HEX]]
//               [--login COMPUTERID:USER:PASSWORD] [--table] [--out FILE] Method [json-arg ...]
//
// Exit codes: 0 success, 1 the service answered with an error (or refused the
// login), 2 bad command line, 3 no connection / transport failure, 4 a stream
// that did not match its announced size or could not be saved.

#include "catalogue.h"
#include "channel.h"
#include "table.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>
#include <optional>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

// Process exit codes; these are the ones listed in kUsage.
enum Exit { Ok = 0, RemoteFailure = 1, Usage = 2, Transport = 3, StreamFailure = 4 };

// Function-local streams are created on first use and shared by every printer here; main sets both
// to UTF-8 before any output.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Printed in full by --help and after every usage error.
const char *const kUsage =
    "usage: korvan-call [--host H] [--port P] [--tls [--ca FILE | --pin sha256:HEX]]\n"
    "                   [--login COMPUTERID:USER:PASSWORD] [--table] [--out FILE] Method [json-arg "
    "...]\n"
    "\n"
    "Each json-arg is one JSON value: strings in double quotes ('\"FREN\"'), numbers,\n"
    "true/false, null, objects; options may stand anywhere, and after a lone --\n"
    "everything is an argument. With --login these stand for values of the login:\n"
    "  @session  the session record (TSonucBilgisi) returned by BuyukGetir\n"
    "  @carino   its customer number (FCARINO)\n"
    "  @sirano   its user number (FSirano)\n"
    "\n"
    "  --host H     service host (127.0.0.1)\n"
    "  --port P     service port (9090)\n"
    "  --tls        speak TLS; the certificate is checked against the system's authorities\n"
    "  --ca FILE    ... or against the authorities in FILE (PEM) alone (implies --tls)\n"
    "  --pin FP     ... or must be the certificate with this SHA-256 fingerprint, as\n"
    "               'korvan-service cert' prints it (implies --tls)\n"
    "  --login C:U:P  log in first with computer id C, user U, password P\n"
    "  --table      print tables as aligned text columns\n"
    "  --out FILE   save a stream result to FILE\n"
    "  --list       list the methods of the catalogue\n"
    "  --help       show this text; --version: the program's version\n"
    "\n"
    "Exit codes: 0 ok, 1 error response or refused login, 2 bad arguments,\n"
    "3 no connection, 4 stream not matching its announced size or not saved.\n";

// Everything parseCommandLine gathers; endpoint keeps the defaults of wire::Endpoint except where
// --host, --port, --tls, --ca or --pin change them.
struct Options
{
    wire::Endpoint endpoint;
    std::optional<QStringList> login; // computer id, user, password
    bool table = false;
    bool list = false;
    QString outFile;
    QString method;
    QStringList args;
};

// Always returns Usage, so callers can store its result as the exit code in one step.
int usageError(const QString &message)
{
    err() << "korvan-call: " << message << "\n" << kUsage << Qt::flush;
    return Usage;
}

// Options may stand anywhere: no JSON value starts with "--", so "-1" stays a
// number. After a lone "--" everything is an argument.
std::optional<Options> parseCommandLine(const QStringList &argv, int *exitCode)
{
    // i starts at 1 to skip the program name in argv[0].
    Options o;
    int i = 1;
    // value consumes the next argument by advancing the shared loop index, so the loop's own ++i
    // then moves past both; at the end of argv it sets the usage exit code and yields nullopt.
    auto value = [&](const QString &name) -> std::optional<QString> {
        if (i + 1 >= argv.size()) {
            *exitCode = usageError(u"%1 needs a value"_s.arg(name));
            return std::nullopt;
        }
        return argv[++i];
    };
    QStringList positional;
    bool optionsEnded = false;
    for (; i < argv.size(); ++i) {
        const QString a = argv[i];
        // Anything that does not start with -- is positional, except -h; a lone -- turns option
        // parsing off, and a later -- becomes an argument itself.
        if (optionsEnded || (!a.startsWith(u"--"_s) && a != u"-h"_s) || a == u"--"_s) {
            if (a == u"--"_s && !optionsEnded)
                optionsEnded = true;
            else
                positional << a;
            continue;
        }
        // Help and version end parsing with exit code 0 and no Options, so main returns without
        // running anything.
        if (a == u"--help"_s || a == u"-h"_s) {
            out() << kUsage << Qt::flush;
            *exitCode = Ok;
            return std::nullopt;
        } else if (a == u"--version"_s) {
            out() << "korvan-call " << KORVAN_VERSION << Qt::endl;
            *exitCode = Ok;
            return std::nullopt;
        } else if (a == u"--table"_s) {
            o.table = true;
        } else if (a == u"--list"_s) {
            o.list = true;
        } else if (a == u"--host"_s) {
            const auto v = value(a);
            if (!v)
                return std::nullopt;
            o.endpoint.host = *v;
        } else if (a == u"--tls"_s) {
            o.endpoint.tls = true;
        } else if (a == u"--ca"_s || a == u"--pin"_s) {
            const auto v = value(a);
            if (!v)
                return std::nullopt;
            (a == u"--ca"_s ? o.endpoint.caFile : o.endpoint.pin) = *v;
            o.endpoint.tls = true;
        } else if (a == u"--port"_s) {
            const auto v = value(a);
            if (!v)
                return std::nullopt;
            bool ok = false;
            const uint port = v->toUInt(&ok);
            // toUInt accepts 0 and values above 16 bits, so both are rejected before the narrowing
            // to quint16; 70000, for example, would otherwise wrap to 4464.
            if (!ok || port == 0 || port > 65535) {
                *exitCode =
                    usageError(u"--port must be a number from 1 to 65535, not \"%1\""_s.arg(*v));
                return std::nullopt;
            }
            o.endpoint.port = quint16(port);
        } else if (a == u"--login"_s) {
            const auto v = value(a);
            if (!v)
                return std::nullopt;
            // The password may itself contain colons: split at the first two.
            const int c1 = v->indexOf(u':');
            const int c2 = c1 < 0 ? -1 : v->indexOf(u':', c1 + 1);
            if (c1 < 0 || c2 < 0) {
                *exitCode = usageError(u"--login expects COMPUTERID:USER:PASSWORD"_s);
                return std::nullopt;
            }
            // For example, PC1:user:pa:ss gives PC1, user and the password pa:ss.
            o.login = QStringList{v->left(c1), v->mid(c1 + 1, c2 - c1 - 1), v->mid(c2 + 1)};
        } else if (a == u"--out"_s) {
            const auto v = value(a);
            if (!v)
                return std::nullopt;
            o.outFile = *v;
        } else {
            *exitCode = usageError(u"unknown option %1"_s.arg(a));
            return std::nullopt;
        }
    }
    // --list needs no method, so any positional arguments are ignored then.
    if (o.list)
        return o;
    if (positional.isEmpty()) {
        *exitCode = usageError(u"no method given"_s);
        return std::nullopt;
    }
    // The first positional argument is the method name; the rest stay as raw JSON text for run to
    // parse.
    o.method = positional.takeFirst();
    o.args = positional;
    return o;
}

// Records show their class name; other kinds show the catalogue's kind name.
QString kindText(const wire::ParamDef &p)
{
    return p.kind == wire::Kind::Record ? p.recordClass : wire::kindName(p.kind);
}

// Builds text of the form Name(a: K, out b: K): R, marking outputs with out and adding the result
// kind only when the method has one.
QString signature(const wire::MethodDef &def)
{
    QStringList parts;
    for (const wire::ParamDef &p : def.params)
        parts << (p.out ? u"out "_s : QString()) + p.name + u": "_s + kindText(p);
    QString s = def.name + u'(' + parts.join(u", "_s) + u')';
    if (def.hasResult())
        s += u": "_s +
             (def.result == wire::Kind::Record ? def.resultClass : wire::kindName(def.result));
    return s;
}

// One command-line argument as a JSON value; nullopt with a message when it is not JSON.
std::optional<QJsonValue> parseJsonArg(const QString &text, QString *why)
{
    QJsonParseError pe;
    // Wrapping the text in brackets lets a bare number or string parse as well; exactly one
    // element must come out, so an input like 1, 2 is refused.
    const QJsonDocument doc =
        QJsonDocument::fromJson(u"["_s.append(text).append(u']').toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        *why =
            pe.error != QJsonParseError::NoError ? pe.errorString() : u"not a single JSON value"_s;
        return std::nullopt;
    }
    return doc.array().at(0);
}

// token is the auth value returned by the login call; session is the last value of its result, the
// record that the placeholders read.
struct LoginState
{
    QString token;
    QJsonObject session;
};

// @carino and @sirano are read from the fields object inside the session, so a missing field
// yields an undefined value rather than an error.
std::optional<QJsonValue> placeholder(const QString &arg, const std::optional<LoginState> &login,
                                      QString *why)
{
    static const QStringList known = {u"@session"_s, u"@carino"_s, u"@sirano"_s};
    if (!known.contains(arg)) {
        *why = u"unknown placeholder %1 (known: %2)"_s.arg(arg, known.join(u", "_s));
        return std::nullopt;
    }
    if (!login) {
        *why = u"%1 needs --login"_s.arg(arg);
        return std::nullopt;
    }
    if (arg == u"@session"_s)
        return QJsonValue(login->session);
    const QJsonObject fields = login->session.value(u"fields"_s).toObject();
    return fields.value(arg == u"@carino"_s ? u"FCARINO"_s : u"FSirano"_s);
}

QByteArray jsonText(const QJsonValue &v, QJsonDocument::JsonFormat format)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(format);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(format);
    // A scalar: written as the only element of an array, brackets removed.
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

// A value counts as a table by shape alone, an object with columns and rows arrays; printTable
// then checks it further.
bool isTable(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    return v.isObject() && o.value(u"columns"_s).isArray() && o.value(u"rows"_s).isArray();
}

QString cellText(const QJsonValue &v)
{
    QString s;
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole doubles below 1e15 print without a decimal point, so 42.0 prints as 42; other
        // values use 15 significant digits.
        s = d == double(qint64(d)) && std::abs(d) < 1e15 ? QString::number(qint64(d))
                                                         : QString::number(d, 'g', 15);
        break;
    }
    case QJsonValue::String:
        s = v.toString();
        break;
    default:
        s = QString::fromUtf8(jsonText(v, QJsonDocument::Compact));
    }
    // Line breaks and tabs would break the aligned columns, so they become spaces; cells over 60
    // characters are cut to 59 plus an ellipsis.
    s.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    constexpr int kMaxCell = 60;
    if (s.size() > kMaxCell)
        s = s.left(kMaxCell - 1) + u'…';
    return s;
}

// Padding the last column would leave trailing spaces, so they are removed from each printed line.
QString withoutTrailingBlanks(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

void printTable(const QString &title, const QJsonObject &t)
{
    QString why;
    // Validity is decided by wire::Table::fromJson; an invalid table is printed as indented JSON
    // together with the reason.
    const auto table = wire::Table::fromJson(t, &why);
    if (!table) {
        out() << title << ": (not a valid table: " << why << ")\n"
              << QJsonDocument(t).toJson(QJsonDocument::Indented);
        return;
    }
    // Cells are read from the raw JSON rows, not the parsed table; a row shorter than the column
    // count gives empty cells, because a missing element is undefined.
    const QJsonArray rows = t.value(u"rows"_s).toArray();
    const int n = int(table->columns.size());
    QList<int> width(n);
    QList<bool> numeric(n);
    // Each column is as wide as its longest text, header included; numeric columns are
    // right-aligned.
    for (int c = 0; c < n; ++c) {
        width[c] = int(table->columns[c].name.size());
        const wire::ColumnType ty = table->columns[c].type;
        numeric[c] = ty == wire::ColumnType::Int32 || ty == wire::ColumnType::Int64 ||
                     ty == wire::ColumnType::Double;
    }
    QList<QStringList> cells;
    cells.reserve(rows.size());
    for (const QJsonValue &r : rows) {
        const QJsonArray row = r.toArray();
        QStringList line;
        for (int c = 0; c < n; ++c) {
            line << cellText(row.at(c));
            width[c] = qMax(width[c], int(line.last().size()));
        }
        cells << line;
    }
    auto pad = [](const QString &s, int w, bool right) {
        return right ? s.rightJustified(w, u' ') : s.leftJustified(w, u' ');
    };
    out() << title << ": " << rows.size() << (rows.size() == 1 ? " row" : " rows") << "\n";
    QStringList head, rule;
    for (int c = 0; c < n; ++c) {
        head << pad(table->columns[c].name, width[c], numeric[c]);
        // The rule under the header has one dash per character of column width, with the same
        // two-space gaps as the rows.
        rule << QString(width[c], u'-');
    }
    out() << withoutTrailingBlanks(head.join(u"  "_s)) << "\n" << rule.join(u"  "_s) << "\n";
    for (const QStringList &line : std::as_const(cells)) {
        QStringList padded;
        for (int c = 0; c < n; ++c)
            padded << pad(line[c], width[c], numeric[c]);
        out() << withoutTrailingBlanks(padded.join(u"  "_s)) << "\n";
    }
}

// Without --table the whole outcome is one indented JSON object holding result and, when a stream
// follows, its size.
void printResult(const wire::MethodDef &def, const wire::CallOutcome &r, bool asTables)
{
    if (!asTables) {
        QJsonObject o{{u"result"_s, r.values}};
        if (r.stream >= 0)
            o.insert(u"stream"_s, wire::int64ToJson(r.stream));
        out() << QJsonDocument(o).toJson(QJsonDocument::Indented);
        return;
    }
    // Values are named by position: the output parameters first, then result; any value beyond
    // those names is called value N.
    QStringList names;
    for (const wire::ParamDef &p : def.outputs())
        names << p.name;
    if (def.hasResult())
        names << u"result"_s;
    for (int i = 0; i < r.values.size(); ++i) {
        const QString name = names.value(i, u"value %1"_s.arg(i + 1));
        const QJsonValue v = r.values.at(i);
        if (isTable(v)) {
            printTable(name, v.toObject());
        } else if (v.isObject() || v.isArray()) {
            out() << name << ": " << jsonText(v, QJsonDocument::Indented);
        } else {
            out() << name << ": " << jsonText(v, QJsonDocument::Compact) << "\n";
        }
    }
    if (r.stream >= 0)
        out() << "stream: " << r.stream << " bytes\n";
}

// The size the method announces in its Int64 output (size / boy), if any.
std::optional<qint64> announcedSize(const wire::MethodDef &def, const wire::CallOutcome &r)
{
    // The first Int64 output is taken as the announced size; its position among the outputs is
    // also its index in r.values.
    const QList<wire::ParamDef> outs = def.outputs();
    for (int i = 0; i < outs.size(); ++i)
        if (outs[i].kind == wire::Kind::Int64)
            return wire::int64FromJson(r.values.at(i));
    return std::nullopt;
}

int saveStream(wire::Channel &channel, const wire::MethodDef &def, const wire::CallOutcome &r,
               const QString &file)
{
    QByteArray bytes;
    // Chunks of 64 KiB are read until an empty chunk ends the stream; a stream size of 0 or less
    // reads nothing.
    if (r.stream > 0) {
        for (;;) {
            const QByteArray chunk = channel.readStreamChunk(64 * 1024);
            if (chunk.isEmpty())
                break;
            bytes.append(chunk);
        }
    }
    // Without an Int64 output, the stream size itself is the announcement, with a negative size
    // counted as 0.
    const qint64 announced = announcedSize(def, r).value_or(qMax<qint64>(0, r.stream));
    QSaveFile f(file);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file untouched.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        err() << "korvan-call: cannot write " << file << ": " << f.errorString() << Qt::endl;
        return StreamFailure;
    }
    // The bytes read must equal the announced size and, when the stream has a size, that size too;
    // for example, 1000 announced and 900 read is reported on stderr with exit code 4.
    const bool match = bytes.size() == announced && (r.stream < 0 || bytes.size() == r.stream);
    (match ? out() : err()) << file << ": " << bytes.size() << " bytes written, announced "
                            << announced << (match ? " (matches)" : " (DOES NOT MATCH)")
                            << Qt::endl;
    return match ? Ok : StreamFailure;
}

int argumentError(const QList<wire::ParamDef> &inputs, int i, const QString &arg,
                  const QString &why)
{
    err() << "korvan-call: argument " << (i + 1) << " (" << inputs[i].name << ": "
          << kindText(inputs[i]) << "): " << why;
    // The hint is added only for string parameters and not for placeholders; it shows the same
    // text wrapped in double quotes.
    if (inputs[i].kind == wire::Kind::String && !arg.startsWith(u'@'))
        err() << " (write strings in double quotes, e.g. '\"" << arg << "\"')";
    err() << Qt::endl;
    return Usage;
}

int run(const Options &o)
{
    if (o.list) {
        for (const wire::MethodDef &def : wire::catalogue())
            out() << signature(def) << "\n";
        out() << Qt::flush;
        return Ok;
    }
    const wire::MethodDef *def = wire::findMethod(o.method);
    if (!def) {
        err() << "korvan-call: unknown method \"" << o.method
              << "\" (korvan-call --list shows them)" << Qt::endl;
        return Usage;
    }
    const QList<wire::ParamDef> inputs = def->inputs();
    // The argument count must match the inputs exactly; the message adds the method's signature.
    if (o.args.size() != inputs.size()) {
        err() << "korvan-call: " << def->name << " takes " << inputs.size()
              << (inputs.size() == 1 ? " argument" : " arguments") << ", " << o.args.size()
              << " given\n"
              << "  " << signature(*def) << Qt::endl;
        return Usage;
    }
    // --out is accepted only for a Stream result, and is refused before connecting.
    if (!o.outFile.isEmpty() && def->result != wire::Kind::Stream) {
        err() << "korvan-call: --out is for methods that return a stream; " << def->name
              << " does not" << Qt::endl;
        return Usage;
    }

    // Plain JSON arguments are checked before anything goes over the wire;
    // the placeholders wait for the login.
    QList<std::optional<QJsonValue>> parsed;
    for (int i = 0; i < o.args.size(); ++i) {
        QString why;
        if (o.args[i].startsWith(u'@')) {
            // A placeholder keeps its slot as nullopt, so parsed stays indexed like o.args.
            parsed << std::nullopt;
            // An engaged but empty LoginState makes placeholder fail only for unknown names, whose
            // reason is kept; a known name without --login fails through the second test with the
            // needs --login message.
            if (!placeholder(o.args[i], LoginState{}, &why) || !o.login)
                return argumentError(inputs, i, o.args[i],
                                     why.isEmpty() ? u"%1 needs --login"_s.arg(o.args[i]) : why);
            continue;
        }
        parsed << parseJsonArg(o.args[i], &why);
        if (!parsed.last())
            return argumentError(inputs, i, o.args[i], why);
    }

    wire::Channel channel(o.endpoint);
    try {
        // A failure to connect is reported with the host, the port and exit code 3, before any
        // call is made.
        channel.open();
    } catch (const wire::TransportError &e) {
        err() << "korvan-call: cannot connect to " << o.endpoint.host << ":" << o.endpoint.port
              << ": " << e.message() << Qt::endl;
        return Transport;
    }

    try {
        std::optional<LoginState> login;
        if (o.login) {
            // Login goes through BuyukGetir, called with the computer id as its one argument and
            // the user and password as the login.
            const wire::MethodDef *buyuk = wire::findMethod(u"BuyukGetir"_s);
            const wire::CallOutcome r = wire::invoke(channel, *buyuk, {o.login->at(0)}, {},
                                                     wire::Login{o.login->at(1), o.login->at(2)});
            // An empty auth token is a refusal, and the session's fields tell why: FVarmi false
            // means no bound account, an empty FADI means wrong credentials, and otherwise the
            // account is inactive.
            if (r.auth.isEmpty()) {
                const QJsonObject fields = r.values.last().toObject().value(u"fields"_s).toObject();
                const char *why = !fields.value(u"FVarmi"_s).toBool()
                                      ? "no account is bound to this computer id"
                                  : fields.value(u"FADI"_s).toString().isEmpty()
                                      ? "user name or password does not match the account of this "
                                        "computer id"
                                      : "the account is not active";
                err() << "korvan-call: login refused: " << why << Qt::endl;
                return RemoteFailure;
            }
            // The last result value is the session record that @session and its fields come from.
            login = LoginState{r.auth, r.values.last().toObject()};
        }

        QJsonArray params;
        for (int i = 0; i < o.args.size(); ++i) {
            QString why;
            // Placeholders are resolved now against the real login; plain arguments reuse the
            // values from the first pass.
            const auto v =
                o.args[i].startsWith(u'@') ? placeholder(o.args[i], login, &why) : parsed.at(i);
            if (!v)
                return argumentError(inputs, i, o.args[i], why);
            params.append(*v);
        }

        // The call sends the login token when there is one, and also the computer id given with
        // --login.
        const wire::CallOutcome r =
            wire::invoke(channel, *def, params, login ? login->token : QString(), std::nullopt,
                         o.login ? o.login->at(0) : QString());
        printResult(*def, r, o.table);
        out() << Qt::flush;
        // With --out the stream is saved and its result becomes the exit code; otherwise any
        // unread stream bytes are only reported.
        if (!o.outFile.isEmpty())
            return saveStream(channel, *def, r, o.outFile);
        if (r.stream > 0)
            err() << "korvan-call: " << r.stream << " stream bytes not saved (use --out FILE)"
                  << Qt::endl;
        return Ok;
    } catch (const wire::RemoteError &e) {
        err() << "korvan-call: error from the service: " << e.message() << Qt::endl;
        return RemoteFailure;
    } catch (const wire::TransportError &e) {
        err() << "korvan-call: connection failed: " << e.message() << Qt::endl;
        // A TLS port closes on a plain frame without a word (the packaged service speaks TLS).
        if (!o.endpoint.tls)
            err() << "korvan-call: if the service speaks TLS, add --tls, --ca FILE or --pin "
                     "sha256:HEX (its certificate: /etc/korvan/tls/korvan.crt)"
                  << Qt::endl;
        return Transport;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // QCoreApplication is created first, so that arguments() is available.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvan-call"_s);
    out().setEncoding(QStringConverter::Utf8);
    err().setEncoding(QStringConverter::Utf8);
    // Usage is only a fallback; parseCommandLine overwrites it whenever it returns no options.
    int exitCode = Usage;
    const auto options = parseCommandLine(QCoreApplication::arguments(), &exitCode);
    if (!options)
        return exitCode;
    return run(*options);
}
