#pragma once
// The remote methods of TServerMethods1 as data: names, parameters in wire
// order with direction and kind, and the result kind. The client proxy and
// the service dispatcher are both driven from this one table.

#include <QList>
#include <QString>

namespace korvan::wire {

// clang-format off
enum class Kind {
    None,       // no result
    String,
    Integer,    // 32-bit signed
    Int64,
    Double,     // dates travel as a day count (day 0 = 1899-12-30)
    Boolean,
    DataPacket, // a table
    Reader,     // a table
    Stream,     // raw bytes after the response frame
    JsonArray,
    Record,     // a record object; ParamDef::recordClass names the class
    Callback,   // travels as null; the service never calls back
    Object,     // an opaque object argument; travels as null
};
// clang-format on

QString kindName(Kind k);

struct ParamDef
{
    QString name;
    Kind kind;
    QString recordClass; // bare class name for Kind::Record
    bool out;
};

struct MethodDef
{
    QString name;
    QList<ParamDef> params; // declaration order, inputs and outputs interleaved
    Kind result;
    QString resultClass;

    // "TServerMethods1." + name
    QString commandText() const;
    int inputCount() const;
    QList<ParamDef> inputs() const;
    QList<ParamDef> outputs() const; // out parameters only, in order
    bool hasResult() const { return result != Kind::None; }
    // Number of values in a response's "result" array: outputs then result.
    int resultSlots() const { return int(outputs().size()) + (hasResult() ? 1 : 0); }
    int indexOfParam(const QString &paramName) const;
};

inline const QString &commandPrefix()
{
    static const QString p = QStringLiteral("TServerMethods1.");
    return p;
}

// All 100 methods in catalogue order.
const QList<MethodDef> &catalogue();
// Accepts "Name" or "TServerMethods1.Name"; nullptr when unknown.
const MethodDef *findMethod(const QString &name);

} // namespace korvan::wire
