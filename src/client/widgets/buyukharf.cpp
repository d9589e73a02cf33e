/*
 * Forces a line edit's typed text to upper case while keeping the cursor where the user left it.
 */
#include "widgets/buyukharf.h"

#include <QLineEdit>

namespace korvan::client {

void buyukHarfeZorla(QLineEdit *edit)
{
    // textEdited is not emitted by setText, so the replacement below never re-enters this handler.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &metin) {
        const QString buyuk = metin.toUpper();
        if (buyuk == metin)
            return;
        const int imlec = edit->cursorPosition();
        edit->setText(buyuk);
        edit->setCursorPosition(imlec);
    });
}

} // namespace korvan::client
