#pragma once
// The comma text of a list of lines, as the mail's body travels: the lines
// joined by commas, a line holding a blank, a control character, a comma or a
// double quote enclosed in double quotes with its quotes doubled.

#include <QString>
#include <QStringList>

namespace korvan::client {

QString virgulMetni(const QStringList &satirlar);

// The lines of a multi-line edit's text (a final line break starts no new line).
QStringList metinSatirlari(const QString &metin);

} // namespace korvan::client
