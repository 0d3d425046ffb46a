#include "remote/app/splash.h"

#include "remote/app/builtinpictures.h"
#include "remote/app/imagerepository.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimerEvent>

QPoint centredOnDesktop(const QSize& size) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QPoint(0, 0);
    const QRect desk = screen->virtualGeometry();
    return QPoint((desk.left() + desk.right()) / 2 - (size.width() - 1) / 2,
                  (desk.top() + desk.bottom()) / 2 - (size.height() - 1) / 2);
}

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
    move(centredOnDesktop(size()));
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
    // A picture built into the resources, the brand's own first ("splash_korva", "splash_v<letter>"),
    // as every built-in image; without one, the program's own drawing of the product.
    if (TImageRepository* images = imageRepository())
        if (images->loadBuiltinPixmap(&image, QStringLiteral("splash")) && !image.isNull()) return image;
    loadStartupPicture(&image, QStringLiteral("splash"));
    return image;
}
