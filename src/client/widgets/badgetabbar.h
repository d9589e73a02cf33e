#pragma once
// Tabs whose caption carries a count: "12=Sepet" is drawn as the title "Sepet" with the count
// "(12)" in the tab's top-right corner. A caption without "=" is a plain title.

#include <QRgb>
#include <QTabBar>
#include <QTabWidget>

namespace korvan::client {

// The parsed caption: sayi is the count (0 without "=", or when the text before "=" is not a
// whole number), baslik the title after the first "=" (at most 100 characters), or the whole
// caption when there is no "=".
struct BadgeCaption
{
    int sayi = 0;
    QString baslik;

    bool hasBadge() const { return sayi > 0; }
};

inline constexpr int kBadgeTitleLength = 100;
inline constexpr QRgb kBadgeColor = qRgb(30, 180, 223);

BadgeCaption parseBadgeCaption(const QString &caption);
// The caption a writer sets: the count in decimal followed by suffix, which starts with "="
// (badgeCaption(12, u"=Sepet") is "12=Sepet").
QString badgeCaption(int count, QStringView suffix);
// Writes badgeCaption(count, suffix) into a tab of any tab widget.
void setBadgeCaption(QTabWidget *tabs, int index, int count, QStringView suffix);

class BadgeTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit BadgeTabBar(QWidget *parent = nullptr);

    // Every tab gets this size (120 x 45 by default); an invalid size sizes tabs to their text.
    void setTabSize(const QSize &size);
    QSize tabSize() const { return m_tabSize; }

    BadgeCaption caption(int index) const { return parseBadgeCaption(tabText(index)); }
    void setBadge(int index, int n, QStringView suffix);

    // Where the title and the badge of a tab are drawn (empty badge rect: no badge).
    QRect titleRect(int index) const;
    QRect badgeRect(int index) const;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool vertical() const;
    QString badgeText(int index) const;

    QSize m_tabSize = QSize(120, 45);
};

// A QTabWidget drawn with a BadgeTabBar.
class BadgeTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit BadgeTabWidget(QWidget *parent = nullptr);
    BadgeTabBar *badgeTabBar() const { return m_bar; }
    void setBadge(QWidget *page, int count, QStringView suffix);

private:
    BadgeTabBar *m_bar;
};

} // namespace korvan::client
