#pragma once
// Folding of text for stock search: upper case, Turkish letters and other
// accented letters turned into their plain Latin capitals, blanks collapsed.
// Both the stored search column and the typed search text go through it, so
// "fren balatası", "FREN  BALATASI" and "Fren Balatasi" find the same items.

#include <QString>
#include <QStringList>

namespace korvan::service {

// "Çağrı  şüphe\tİyi" -> "CAGRI SUPHE IYI"; leading and trailing blanks dropped.
QString foldSearchText(const QString &text);

// The value of stock_items.search_text: the folded non-empty parts joined by " | "
// (a separator no folded search text contains, so a match never spans two parts).
QString stockSearchText(const QStringList &parts);

} // namespace korvan::service
