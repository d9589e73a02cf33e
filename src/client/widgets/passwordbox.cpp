#include "passwordbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>

namespace korvan::client {

namespace {

// The application's style with "*" as the password mark. A style of the box's own, not a
// style sheet: the box reads its mark when its style changes, which a style sheet set under
// the application's style sheet does not do.
class StarEchoStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

void setStarEcho(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    auto *style = new StarEchoStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(edit);
    edit->setStyle(style);
}

} // namespace korvan::client
