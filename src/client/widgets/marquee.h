#pragma once
// The news ticker: one or more items (plain text or simple HTML: bold, italics, colours, fonts)
// drawn one after another on a strip that scrolls smoothly from right to left and starts again
// from the right edge once it has left the control. Hovering the mouse pauses it.

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

class QTimer;

namespace korvan::client {

class Marquee : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double speed READ speed WRITE setSpeed)
    Q_PROPERTY(int itemSpacing READ itemSpacing WRITE setItemSpacing)
    Q_PROPERTY(double offset READ offset)
public:
    explicit Marquee(QWidget *parent = nullptr);

    void clear();
    void addItem(const QString &text, bool html = true);
    int itemCount() const { return int(m_items.size()); }

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_hovered; }

    // Pixels per second.
    void setSpeed(double pixelsPerSecond);
    double speed() const { return m_speed; }
    // Pixels between two items.
    void setItemSpacing(int pixels);
    int itemSpacing() const { return m_spacing; }

    // The x position of the strip's left edge; it decreases while the text scrolls.
    double offset() const { return m_offset; }
    int stripWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Item
    {
        QString text;
        bool html = true;
    };

    void tick();
    void render();
    void updateTimer();

    QList<Item> m_items;
    QPixmap m_strip;
    bool m_dirty = true;
    bool m_running = false;
    bool m_hovered = false;
    double m_speed = 80;
    int m_spacing = 5;
    double m_offset = 0;
    bool m_offsetSet = false;
    QTimer *m_timer;
    QElapsedTimer m_clock;
};

} // namespace korvan::client
