#pragma once
// The start-up splash: a frameless window on top that shows the client's picture for two seconds
// (or, blank, a one-pixel window for 200 ms) and then hides itself.
#include <QDialog>
#include <QPixmap>

// The top-left point that centres a window of this size on the whole desktop (all screens):
// x = (left + right) / 2 - (width - 1) / 2, the same for y, right and bottom inclusive.
QPoint centredOnDesktop(const QSize& size);

class TSplash : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShowMs = 2000;
    static constexpr int kBlankMs = 200;

    explicit TSplash(bool blank);

    // The splash picture (the built-in "splash").
    static QPixmap picture();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int m_timer = 0;
};
