#pragma once
// Labels for a header that must fit narrow screens: ElidedLabel shows its text on one line and
// ends it with "…" where the room runs out (the whole text then in its tool tip); ScaledPicture
// shows a picture as large as its room allows, keeping its proportions.

#include <QIcon>
#include <QLabel>

namespace korvan::client {

class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    // The text as painted: text() itself or its elided form.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

class ScaledPicture : public QWidget
{
    Q_OBJECT
public:
    // natural: the size the picture is drawn at when there is room for it.
    ScaledPicture(const QIcon &picture, QSize natural, QWidget *parent = nullptr);
    QSize sizeHint() const override { return m_natural; }
    QSize minimumSizeHint() const override;
    // The rectangle the picture occupies now.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_picture;
    QSize m_natural;
};

} // namespace korvan::client
