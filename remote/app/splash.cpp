#include "remote/app/splash.h"

#include "remote/app/builtinpictures.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimerEvent>

TSplash::TSplash(bool blank)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowModality(Qt::WindowModal);
    if (blank) {
        setFixedSize(1, 1);
        m_timer = startTimer(kBlankMs);
        return;
    }
    const QPixmap image = picture();
    QPalette pal = palette();
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(image));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(image.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->virtualGeometry();
        move(desk.x() + (desk.width() - width()) / 2, desk.y() + (desk.height() - height()) / 2);
    }
    m_timer = startTimer(kShowMs);
}

void TSplash::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer) return QDialog::timerEvent(event);
    killTimer(m_timer);
    m_timer = 0;
    hide();
}

QPixmap TSplash::picture() {
    QPixmap image;
    loadStartupPicture(&image, QStringLiteral("splash"));
    return image;
}
