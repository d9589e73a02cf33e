#pragma once
// The service's command line: options and commands are declared as tables (in
// main.cpp); every whole-number option is checked against its range before any
// command runs, and a command runs only once its name and its number of
// arguments are right, so a mistyped command line touches nothing.

#include <QHash>
#include <QString>
#include <QStringList>

#include <span>

class QCommandLineParser;
class QTextStream;

namespace korvan::service::cli {

struct OptionDef
{
    QString name;
    QString description;
    QString valueName;    // empty: a switch without a value
    QString defaultValue; // shown in the help and used when the option is not given
    bool whole = false;   // a whole number between min and max
    qint64 min = 0;
    qint64 max = 0;
    QStringList choices;  // when not empty: the only values allowed
    bool address = false; // an IPv4 or IPv6 address
};

// An option with a text value (a path, an address, a URL).
OptionDef textOption(const QString &name, const QString &description, const QString &valueName,
                     const QString &defaultValue = {});
// An option whose value must be a whole number in [min, max].
OptionDef wholeOption(const QString &name, const QString &description, const QString &valueName,
                      qint64 defaultValue, qint64 min, qint64 max);
// An option whose value must be an IP address.
OptionDef addressOption(const QString &name, const QString &description, const QString &valueName,
                        const QString &defaultValue);
// An option whose value must be one of choices.
OptionDef choiceOption(const QString &name, const QString &description, const QString &valueName,
                       const QString &defaultValue, const QStringList &choices);
// A switch: given or not.
OptionDef switchOption(const QString &name, const QString &description);

class CommandLine;

// What a command needs before it runs.
enum class Needs {
    Nothing,  // works on files or the network only
    Database, // the database opened for writing and migrated
};

struct CommandDef
{
    QString name;
    QString arguments; // as shown in the help, e.g. "<computer-id> <user>"
    QString summary;
    int minArgs = 0;
    int maxArgs = 0;
    Needs needs = Needs::Database;
    int (*run)(const CommandLine &) = nullptr;
};

// A command's failure: run() prints "korvan-service: <message>" and exits with the code.
struct CommandFailure
{
    QString message;
    int exitCode = 1;
};

// Options come from the command line, then from the settings file named by --config
// ("name = value" lines with the options' long names, '#' opening a comment), then from
// their defaults.
class CommandLine
{
public:
    CommandLine(const QCommandLineParser &parser, std::span<const OptionDef> options,
                QStringList args);

    // Reads the --config file (again); false with the reason when it cannot be read or holds
    // an unknown option or a bad value, and then the settings read before stay.
    bool readConfig(QString *error);

    // The arguments after the command's name.
    const QStringList &args() const { return m_args; }
    QString arg(qsizetype i) const { return m_args.value(i); }
    // Argument i as a whole number in [min, max]; otherwise a failure with exit code 2.
    qint64 wholeArg(qsizetype i, const QString &what, qint64 min, qint64 max) const;

    // Given on the command line or in the settings file.
    bool isSet(const QString &option) const;
    QString value(const QString &option) const;
    QStringList values(const QString &option) const;
    // A whole-number option; its value was checked before the command ran.
    qint64 whole(const QString &option) const;

    // --db, else $KORVAN_DB, else korvan.db in --data.
    QString databaseUrl() const;

private:
    const QCommandLineParser *m_parser;
    std::span<const OptionDef> m_options;
    QStringList m_args;
    QHash<QString, QString> m_config; // from the --config file
};

QTextStream &out();
QTextStream &err();

// Parses the command line, checks it, and runs the command (serve when none is given).
// Exit codes: 0 done, 1 the command failed, 2 the command line is wrong.
int run(const QStringList &arguments, std::span<const OptionDef> options,
        std::span<const CommandDef> commands, const QString &description);

} // namespace korvan::service::cli
