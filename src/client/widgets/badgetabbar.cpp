/*
 * Draws tab captions of the form "count=title" as a centred title, with the count as a bold
 * coloured badge at the top-right. parseBadgeCaption splits the text stored in the tab, and
 * BadgeTabBar parses it again whenever it sizes or paints a tab. Writers therefore only set plain
 * tab text, through badgeCaption, setBadge or setBadgeCaption. Vertical tab shapes get rotated
 * titles and no badge.
 */
#include "widgets/badgetabbar.h"

#include <QStyleOptionTab>
#include <QStylePainter>

using namespace Qt::StringLiterals;

namespace korvan::client {

namespace {
constexpr int kIconGap = 3;
constexpr int kTitleMargin = 5;
constexpr int kBadgeInset = 2;
constexpr int kBadgeRaise = 3;
} // namespace

BadgeCaption parseBadgeCaption(const QString &caption)
{
    BadgeCaption out;
    out.baslik = caption;
    const qsizetype eq = caption.indexOf(u'=');
    if (eq < 0)
        return out;
    // Only the first '=' splits the caption: " 7 =Ara" gives sayi 7 and "Ara", while "x=Ara" gives
    // sayi 0 and "Ara"; a caption without '=' keeps its full length.
    out.baslik = caption.mid(eq + 1, kBadgeTitleLength);
    bool ok = false;
    const int n = caption.left(eq).trimmed().toInt(&ok);
    out.sayi = ok ? n : 0;
    return out;
}

QString badgeCaption(int count, QStringView suffix)
{
    return QString::number(count) + suffix;
}

void setBadgeCaption(QTabWidget *tabs, int index, int count, QStringView suffix)
{
    // An index of -1, as indexOf returns for a missing page, writes nothing.
    if (tabs && index >= 0 && index < tabs->count())
        tabs->setTabText(index, badgeCaption(count, suffix));
}

BadgeTabBar::BadgeTabBar(QWidget *parent) : QTabBar(parent)
{
    setElideMode(Qt::ElideNone);
    setExpanding(false);
    setUsesScrollButtons(true);
}

void BadgeTabBar::setTabSize(const QSize &size)
{
    m_tabSize = size;
    setIconSize(iconSize()); // marks the tab layout for recomputation
}

void BadgeTabBar::setBadge(int index, int n, QStringView suffix)
{
    if (index >= 0 && index < count())
        setTabText(index, badgeCaption(n, suffix));
}

bool BadgeTabBar::vertical() const
{
    switch (shape()) {
    case QTabBar::RoundedWest:
    case QTabBar::RoundedEast:
    case QTabBar::TriangularWest:
    case QTabBar::TriangularEast:
        return true;
    default:
        return false;
    }
}

QString BadgeTabBar::badgeText(int index) const
{
    const BadgeCaption c = caption(index);
    return c.hasBadge() ? u"("_s + QString::number(c.sayi) + u")"_s : QString();
}

QSize BadgeTabBar::tabSizeHint(int index) const
{
    // A fixed size is given in horizontal terms and swapped for side tabs: 120x45 becomes 45x120.
    if (m_tabSize.isValid())
        return vertical() ? m_tabSize.transposed() : m_tabSize;
    const QFontMetrics fm = fontMetrics();
    const BadgeCaption c = caption(index);
    // The width is the title plus 24, the badge text plus 4, and the icon plus two gaps; the
    // height leaves room for two text lines or the icon, plus the title margins.
    int w = fm.horizontalAdvance(c.baslik) + 24;
    if (c.hasBadge())
        w += fm.horizontalAdvance(badgeText(index)) + 4;
    if (!tabIcon(index).isNull())
        w += iconSize().width() + kIconGap * 2;
    const int h = qMax(fm.height() * 2, iconSize().height()) + 2 * kTitleMargin;
    const QSize s(w, h);
    return vertical() ? s.transposed() : s;
}

QSize BadgeTabBar::minimumTabSizeHint(int index) const
{
    // Tabs never get smaller than their hint; with eliding off, a crowded bar scrolls instead.
    return tabSizeHint(index);
}

QRect BadgeTabBar::titleRect(int index) const
{
    QRect r = tabRect(index);
    if (!tabIcon(index).isNull() && !vertical())
        r.setLeft(r.left() + kIconGap + iconSize().width());
    // The selected top tab is drawn one pixel higher, so its title moves up with it.
    if (index == currentIndex() && shape() == QTabBar::RoundedNorth)
        r.translate(0, -1);
    return r.adjusted(0, kTitleMargin, 0, -kTitleMargin);
}

QRect BadgeTabBar::badgeRect(int index) const
{
    if (vertical())
        return {};
    const QString text = badgeText(index);
    if (text.isEmpty())
        return {};
    // The badge area reaches 3 px above and below the title area and stays 2 px in from its sides;
    // the bold font's metrics size the badge, matching how it is painted.
    const QRect area =
        titleRect(index).adjusted(kBadgeInset, -kBadgeRaise, -kBadgeInset, kBadgeRaise);
    QFont f = font();
    f.setBold(true);
    const QFontMetrics fm(f);
    const QSize size(fm.horizontalAdvance(text), fm.height());
    // alignedRect honours the layout direction, so right-to-left layouts put the badge at the
    // top-left.
    return QStyle::alignedRect(layoutDirection(), Qt::AlignTop | Qt::AlignRight, size, area);
}

void BadgeTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        // Skips horizontal tabs that start left of the visible area.
        if (opt.rect.left() < 0 && !vertical())
            continue;
        const BadgeCaption c = caption(i);
        // Text and icon are removed so that the style paints only the tab shape; both are drawn by
        // hand below.
        opt.text.clear();
        const QIcon icon = opt.icon;
        opt.icon = QIcon();
        p.drawControl(QStyle::CE_TabBarTabShape, opt);

        const QRect tab = tabRect(i);
        const QColor textColor = opt.palette.color(QPalette::WindowText);
        if (vertical()) {
            // Left side: counter-clockwise, right side: clockwise; no badge.
            p.save();
            p.translate(tab.center());
            const bool west = shape() == QTabBar::RoundedWest || shape() == QTabBar::TriangularWest;
            p.rotate(west ? -90 : 90);
            // The rectangle swaps width and height so the rotated title runs along the tab's long
            // side.
            const QRect r(-tab.height() / 2, -tab.width() / 2, tab.height(), tab.width());
            p.setPen(textColor);
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, c.baslik);
            p.restore();
            continue;
        }
        if (!icon.isNull()) {
            const QSize is = iconSize();
            const QPixmap pix = icon.pixmap(is, devicePixelRatio(),
                                            isTabEnabled(i) ? QIcon::Normal : QIcon::Disabled);
            p.drawPixmap(tab.left() + kIconGap, tab.center().y() - is.height() / 2, pix);
        }
        p.setPen(textColor);
        p.drawText(titleRect(i), Qt::AlignCenter | Qt::TextWordWrap, c.baslik);
        const QRect badge = badgeRect(i);
        if (badge.isValid()) {
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(kBadgeColor));
            p.drawText(badge, Qt::AlignTop | Qt::AlignRight, badgeText(i));
            // Restores the normal font for the next tab's title.
            p.setFont(font());
        }
    }
}

BadgeTabWidget::BadgeTabWidget(QWidget *parent) : QTabWidget(parent), m_bar(new BadgeTabBar(this))
{
    setTabBar(m_bar);
}

void BadgeTabWidget::setBadge(QWidget *page, int count, QStringView suffix)
{
    setBadgeCaption(this, indexOf(page), count, suffix);
}

} // namespace korvan::client
