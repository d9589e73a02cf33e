/*
 * Turns the tables of OptionDef and CommandDef into a parsed, checked command line and then runs
 * one command. run() builds a QCommandLineParser from the option table and answers help and
 * version. It then checks every option value, given or defaulted, with badValue, picks the command
 * and counts its arguments, and only after that reads the --config file into a CommandLine.
 * CommandLine answers option lookups from the command line first, the settings file second and the
 * defaults last. Commands that need the database get it opened, checked and locked first, and a
 * thrown CommandFailure, InternalError or ServiceError becomes a message on stderr and an exit
 * code.
 */
#include "app/commandline.h"

#include "domain/serviceerror.h"
#include "store/databasecheck.h"
#include "store/sqlitebackup.h"
#include "store/store.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace korvan::service::cli {

using namespace Qt::StringLiterals;

// whole, choices and address keep their defaults, so badValue accepts any value for such an
// option.
OptionDef textOption(const QString &name, const QString &description, const QString &valueName,
                     const QString &defaultValue)
{
    return {name, description, valueName, defaultValue};
}

OptionDef wholeOption(const QString &name, const QString &description, const QString &valueName,
                      qint64 defaultValue, qint64 min, qint64 max)
{
    // The default becomes text and run() checks it like a given value, so a default outside [min,
    // max] makes every start a usage error.
    return {name, description, valueName, QString::number(defaultValue), true, min, max};
}

OptionDef addressOption(const QString &name, const QString &description, const QString &valueName,
                        const QString &defaultValue)
{
    OptionDef o{name, description, valueName, defaultValue};
    o.address = true;
    return o;
}

OptionDef choiceOption(const QString &name, const QString &description, const QString &valueName,
                       const QString &defaultValue, const QStringList &choices)
{
    // Values must match one of choices exactly, case included; a default that is not in the list
    // fails the check on every run.
    return {name, description, valueName, defaultValue, false, 0, 0, choices};
}

OptionDef switchOption(const QString &name, const QString &description)
{
    // An empty valueName makes Qt treat the option as a flag without a value, and readConfig
    // refuses such an option in the settings file.
    return {name, description, {}, {}};
}

QTextStream &out()
{
    // Created on first use and shared by every caller; callers flush or end their lines
    // themselves.
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

namespace {

// value as a whole number in [min, max], or what is wrong with it.
std::optional<qint64> parseWhole(const QString &value, qint64 min, qint64 max)
{
    bool ok = false;
    // Surrounding spaces are allowed, and an empty or non-numeric string fails toLongLong.
    // Example: " 8080 " with [1, 65535] gives 8080, while "0" gives nullopt.
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return n;
}

QString wholeRange(qint64 min, qint64 max)
{
    return u"a whole number from %1 to %2"_s.arg(min).arg(max);
}

QString helpText(const QCommandLineParser &p, std::span<const CommandDef> commands)
{
    QString text = p.helpText() + u"\nCommands (serve when none is given):\n"_s;
    for (const CommandDef &c : commands) {
        const QString head = c.arguments.isEmpty() ? c.name : c.name + u' ' + c.arguments;
        // A head shorter than 30 characters is padded so the summaries line up; a longer head is
        // not cut and pushes its summary to the right.
        text += u"  "_s + head.leftJustified(30) + u' ' + c.summary + u'\n';
    }
    return text;
}

int usageError(const QString &message)
{
    err() << "korvan-service: " << message << "\n"
          << "Try 'korvan-service --help' for the options and commands." << Qt::endl;
    // 2 is the exit code for a wrong command line, as run() documents.
    return 2;
}

// Opens the database for writing and brings its schema up to date; throws CommandFailure.
void openDatabase(const CommandLine &cl, const QString &command)
{
    const QString url = cl.databaseUrl();
    // Each check returns its message, empty when fine. The file check runs only when the root
    // check passes, and both run before Store opens anything.
    QString error = refuseForeignDatabaseAsRoot(url, command);
    if (error.isEmpty())
        error = checkFilesWritable(url);
    if (!error.isEmpty())
        throw CommandFailure{error};
    // migrate runs only after configure has succeeded.
    if (!Store::configure(url, &error) || !Store::migrate(&error))
        throw CommandFailure{error};
    // Checked after the migrations, so a database that opens but cannot be written still stops the
    // command.
    if (error = checkWritable(url); !error.isEmpty())
        throw CommandFailure{error};
    // Shared with the other commands, so that restore finds the database unused or not at all.
    if (const QString file = sqliteFilePath(url);
        !file.isEmpty() && !lockDatabaseFile(file, false, &error))
        throw CommandFailure{error};
}

} // namespace

// What is wrong with value for option o; empty when nothing.
static QString badValue(const OptionDef &o, const QString &value)
{
    // The kinds are tried in the order address, choices, whole number; a definition that sets
    // several of them is judged only by the first that applies.
    if (o.address) {
        if (!QHostAddress(value).isNull())
            return {};
        return u"--%1 must be an IP address, not \"%2\""_s.arg(o.name, value);
    }
    if (!o.choices.isEmpty()) {
        if (o.choices.contains(value))
            return {};
        return u"--%1 must be one of %2, not \"%3\""_s.arg(o.name, o.choices.join(u", "_s), value);
    }
    // Plain text options and switches pass with any value.
    if (!o.whole || parseWhole(value, o.min, o.max))
        return {};
    return u"--%1 must be %2, not \"%3\""_s.arg(o.name, wholeRange(o.min, o.max), value);
}

CommandLine::CommandLine(const QCommandLineParser &parser, std::span<const OptionDef> options,
                         QStringList args)
    : m_parser(&parser), m_options(options), m_args(std::move(args))
{
}

bool CommandLine::readConfig(QString *error)
{
    // Without --config, m_config keeps whatever it held before.
    if (!m_parser->isSet(u"config"_s))
        return true;
    const QString path = m_parser->value(u"config"_s);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = u"%1: %2"_s.arg(path, f.errorString());
        return false;
    }
    // Filled on the side and assigned only at the end, so any error leaves the settings read
    // before in place.
    QHash<QString, QString> read;
    int lineNumber = 0;
    while (!f.atEnd()) {
        ++lineNumber;
        // Each line is decoded as UTF-8; a '#' anywhere, even inside a value, starts a comment.
        QString line = QString::fromUtf8(f.readLine());
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Without '=', eq is -1 and left() returns the whole line; the check below then rejects
        // it.
        const QString name = line.left(eq).trimmed();
        const auto o = std::find_if(m_options.begin(), m_options.end(),
                                    [&](const OptionDef &d) { return d.name == name; });
        const auto where = u"%1:%2: "_s.arg(path).arg(lineNumber);
        // Only options that take a value can be set here, and config itself is refused, so a
        // settings file cannot name another one.
        if (eq < 0 || o == m_options.end() || o->valueName.isEmpty() || name == u"config"_s) {
            *error = where + u"not a setting: %1"_s.arg(line);
            return false;
        }
        const QString value = line.mid(eq + 1).trimmed();
        if (const QString bad = badValue(*o, value); !bad.isEmpty()) {
            *error = where + bad;
            return false;
        }
        // A name given twice keeps the later value.
        read.insert(name, value);
    }
    m_config = read;
    return true;
}

qint64 CommandLine::wholeArg(qsizetype i, const QString &what, qint64 min, qint64 max) const
{
    // A missing argument reads as an empty string and fails the parse.
    const std::optional<qint64> n = parseWhole(arg(i), min, max);
    // Exit code 2 marks this as a command-line mistake rather than a failed command.
    if (!n)
        throw CommandFailure{u"%1 must be %2, not \"%3\""_s.arg(what, wholeRange(min, max), arg(i)),
                             2};
    return *n;
}

bool CommandLine::isSet(const QString &option) const
{
    return m_parser->isSet(option) || m_config.contains(option);
}

QString CommandLine::value(const QString &option) const
{
    // The command line wins. The file wins over the parser's default, which is what
    // m_parser->value returns for an option that was not given.
    if (!m_parser->isSet(option) && m_config.contains(option))
        return m_config.value(option);
    return m_parser->value(option);
}

QStringList CommandLine::values(const QString &option) const
{
    // From the settings file an option has exactly one value.
    if (!m_parser->isSet(option) && m_config.contains(option))
        return {m_config.value(option)};
    return m_parser->values(option);
}

qint64 CommandLine::whole(const QString &option) const
{
    // The conversion is not checked here, so text that is not a number would read as 0. run() and
    // readConfig reject such values before any command runs.
    return value(option).trimmed().toLongLong();
}

QString CommandLine::databaseUrl() const
{
    // --db from the command line or the settings file comes before the environment, and an empty
    // KORVAN_DB is ignored. Example: with --data /var/lib/korvan and neither set, the result is
    // /var/lib/korvan/korvan.db.
    if (isSet(u"db"_s))
        return value(u"db"_s);
    const QString env = qEnvironmentVariable("KORVAN_DB");
    if (!env.isEmpty())
        return env;
    return QDir(value(u"data"_s)).filePath(u"korvan.db"_s);
}

int run(const QStringList &arguments, std::span<const OptionDef> options,
        std::span<const CommandDef> commands, const QString &description)
{
    QCommandLineParser p;
    p.setApplicationDescription(description);
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    for (const OptionDef &o : options)
        p.addOption(QCommandLineOption(o.name, o.description, o.valueName, o.defaultValue));
    p.addPositionalArgument(u"command"_s, u"what to do (see the commands below)"_s,
                            u"[command] [arguments]"_s);
    // An unknown option or a missing option value stops here with exit code 2.
    if (!p.parse(arguments))
        return usageError(p.errorText());
    if (p.isSet(help)) {
        out() << helpText(p, commands) << Qt::flush;
        return 0;
    }
    if (p.isSet(version)) {
        out() << "korvan-service " << KORVAN_VERSION << Qt::endl;
        return 0;
    }

    // Every whole-number option, given or defaulted, before anything is touched: an unset
    // variable in an environment file arrives as an empty value.
    for (const OptionDef &o : options) {
        // values() returns the defaults for an option that was not given, so defaults are checked
        // too; values from the settings file are checked later, in readConfig.
        for (const QString &v : p.values(o.name)) {
            if (const QString bad = badValue(o, v); !bad.isEmpty())
                return usageError(bad);
        }
    }

    QStringList args = p.positionalArguments();
    // The first positional argument names the command and is removed, which leaves only the
    // command's own arguments in args.
    const QString name = args.isEmpty() ? u"serve"_s : args.takeFirst();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const CommandDef &c) { return c.name == name; });
    if (command == commands.end())
        return usageError(u"unknown command \"%1\""_s.arg(name));
    // Example: with minArgs and maxArgs both 2, a single argument prints the usage line built from
    // the command's arguments text.
    if (args.size() < command->minArgs || args.size() > command->maxArgs)
        return usageError(
            u"usage: korvan-service %1 %2"_s.arg(command->name, command->arguments).trimmed());

    // cl refers to p and to options, so it is valid only during this call.
    CommandLine cl(p, options, args);
    // The settings file is read only once the command line itself has passed every check.
    if (QString error; !cl.readConfig(&error))
        return usageError(error);
    // Failures from openDatabase and from the command are reported the same way; exceptions of any
    // other type leave run().
    try {
        if (command->needs == Needs::Database)
            openDatabase(cl, command->name);
        return command->run(cl);
    } catch (const CommandFailure &f) {
        err() << "korvan-service: " << f.message << Qt::endl;
        // exitCode is 1 unless the thrower set it; wholeArg throws with 2.
        return f.exitCode;
    } catch (const InternalError &e) {
        err() << "korvan-service: " << e.detail() << Qt::endl;
        return 1;
    } catch (const ServiceError &e) {
        err() << "korvan-service: " << e.message() << Qt::endl;
        return 1;
    }
}

} // namespace korvan::service::cli
