/*
 * Provides two widgets that give way in narrow space. ElidedLabel paints through shownText, which
 * elides at the right to the width inside the contents rectangle less the margin. Its event
 * handler shows the full text as a tool tip only when elision happened and no tool tip of its own
 * is set. ScaledPicture draws its icon at its natural size, shrinks it with kept proportions only
 * when the widget is smaller, and centres it.
 */
#include "elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace korvan::client {

using namespace Qt::StringLiterals;

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(false);
    // An Ignored horizontal policy lets layouts squeeze the label below its text width, which is
    // what makes the eliding occur.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(u"…"_s) * 3, fm.height()};
}

QString ElidedLabel::shownText() const
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, room, int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString shown = shownText();
        if (shown != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
            return true;
        }
    }
    return QLabel::event(event);
}

ScaledPicture::ScaledPicture(const QIcon &picture, QSize natural, QWidget *parent)
    : QWidget(parent), m_picture(picture), m_natural(natural)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ScaledPicture::minimumSizeHint() const
{
    // The picture may shrink to two fifths of its natural width, e.g. 100 px wide allows 40; its
    // height may reach zero.
    return {m_natural.width() * 2 / 5, 0};
}

QRect ScaledPicture::pictureRect() const
{
    QSize size = m_natural;
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    return QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size, rect());
}

void ScaledPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect target = pictureRect();
    m_picture.paint(&p, target);
}

} // namespace korvan::client
