#pragma once
// The small turning indicator shown while a background load runs. It animates only while it is
// visible: show() / hide() (or start() / stop()) are all a caller needs. With setMovie() it plays
// an animated GIF instead of the drawn spinner.

#include <QPointer>
#include <QWidget>

class QMovie;

namespace korvan::client {

class BusyIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)
public:
    explicit BusyIndicator(QWidget *parent = nullptr);
    ~BusyIndicator() override;

    void start() { show(); }
    void stop() { hide(); }
    bool isAnimating() const;

    // An animated picture to play instead of the spinner; empty: the spinner.
    bool setMovie(const QString &fileName);
    void setColor(const QColor &color);
    void setInterval(int ms);
    int interval() const { return m_interval; }
    int frame() const { return m_frame; }

    // Places the indicator centred over target (it follows the target's size) and shows it.
    void showOver(QWidget *target);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreOverTarget();

    QMovie *m_movie = nullptr;
    QPointer<QWidget> m_target;
    QColor m_color;
    int m_interval = 80;
    int m_timer = 0;
    int m_frame = 0;
};

} // namespace korvan::client
