/*
 * Helpers behind the machine identity. One shortens a host name to what a 15-character name buffer
 * reports, and one formats six adapter bytes. computerIdOf derives the computer identifier from a
 * MachineIdentity: it takes the drive serial, falls back to the adapter address, strips blanks and
 * maps listed serials to one alias.
 */
#include "machineidentity.h"

#include <exception>

namespace korvan::client::platform {

using namespace Qt::StringLiterals;

QString shortComputerName(const QString &hostName)
{
    // A 16-character buffer holds 15 characters and the terminator.
    return hostName.size() <= 15 ? hostName : QString();
}

QString formatAdapterAddress(const QByteArray &bytes)
{
    if (bytes.size() != 6)
        return {};
    QStringList parts;
    for (char b : bytes)
        parts << QString::number(uint(uchar(b)), 16).rightJustified(2, u'0').toUpper();
    return parts.join(u'-');
}

QString computerIdOf(const MachineIdentity &machine, const AliasTable &aliases)
{
    QString id;
    try {
        // An exception from either source counts as no value, so the next fallback runs or the
        // result is empty.
        id = machine.diskSerial().value_or(QString()).trimmed();
    } catch (const std::exception &) {
        id.clear();
    }
    if (id.trimmed().isEmpty()) {
        try {
            id = machine.macAddress().trimmed();
        } catch (const std::exception &) {
            id.clear();
        }
    }
    // Blanks go before the alias lookup, e.g. "AB 12" becomes "AB12", so listed serials only match
    // when written without blanks.
    id.removeIf([](QChar c) { return c.isSpace(); });
    if (!id.isEmpty() && aliases.serials.contains(id))
        id = aliases.alias;
    return id;
}

} // namespace korvan::client::platform
