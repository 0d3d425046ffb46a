#include "remote/app/builtinpictures.h"

#include "lib_base/appseam.h"
#include "lib_base/buildinfo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>

namespace {

// The splash: a sky, a rising light over a dark horizon, the product's name, the brand and build.
QPixmap drawSplash() {
    const QSize size(420, 240);
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(24, 58, 112));
    sky.setColorAt(1.0, QColor(92, 142, 204));
    p.fillRect(pixmap.rect(), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(255, 214, 102, 90 + 55 * i));
        const int r = 120 - 32 * i;
        p.drawEllipse(QPoint(size.width() - 90, size.height() - 30), r, r);
    }
    p.fillRect(QRect(0, size.height() - 30, size.width(), 30), QColor(14, 34, 66));
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(24, 40, size.width() - 48, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lumenfront"));
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(12);
    p.setFont(small);
    p.drawText(QRect(26, 92, size.width() - 52, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(brandTitle(std::string()).c_str()));
    p.drawText(QRect(10, size.height() - 28, size.width() - 20, 26), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("build %1").arg(QString::fromUtf8(buildVersion())));
    return pixmap;
}

// The banner of the start dialogs: a band in the brand's colour with the product's name.
QPixmap drawBanner(const QColor& colour) {
    const QSize size(290, 56);
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0.0, colour.darker(140));
    band.setColorAt(1.0, colour.lighter(160));
    p.fillRect(pixmap.rect(), band);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 102));
    p.drawEllipse(QPoint(28, size.height() / 2), 14, 14);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    // The product's name by the brand's rules, as the dialog's texts name it ("KORVA" where the
    // brand words apply), so that the dialog names one product.
    p.drawText(QRect(52, 0, size.width() - 60, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(applyBrandNames("Velmoran").c_str()));
    return pixmap;
}

// A window icon: a rounded square in the brand's colour with a light in it.
QPixmap drawIcon(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setBrush(QColor(255, 214, 102));
    p.drawEllipse(QPointF(16, 16), 8, 8);
    return pixmap;
}

} // namespace

bool readPictureFile(QPixmap* target, const QString& file, const char* format) {
    if (!target) return false;
    const QFileInfo info(file);
    const QByteArray kind = format && *format ? QByteArray(format).toLower() : info.suffix().toLower().toLatin1();
    if (!kind.isEmpty()) {
        // Kept in the toolkit's pixmap cache as its own loading keeps them (a file by its time and
        // size): a picture many controls show is decoded once.
        QString key = QStringLiteral("lf_picture:") + file + QLatin1Char(':') + QLatin1String(kind);
        if (!file.startsWith(QLatin1Char(':')))
            key += QLatin1Char(':') + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':') +
                   QString::number(info.size());
        QPixmap cached;
        if (QPixmapCache::find(key, &cached)) {
            *target = cached;
            return true;
        }
        QImageReader reader(file, kind);
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (!image.isNull()) {
            *target = QPixmap::fromImage(std::move(image));
            QPixmapCache::insert(key, *target);
            return true;
        }
    }
    QPixmap pixmap;
    if (!pixmap.load(file, format)) return false;
    *target = pixmap;
    return true;
}

bool loadStartupPicture(QPixmap* target, const QString& name) {
    if (!target) return false;
    const QString base = QStringLiteral(":/remote/images/") + name;
    for (const QString& path : {base, base + QStringLiteral(".png")}) {
        // Only a picture that is there: for a name without a suffix that is not, the toolkit tries
        // every suffix its image plugins know, and loads all of them to learn those suffixes.
        if (QFile::exists(path) && readPictureFile(target, path)) return true;
    }
    const QColor korva(24, 64, 120), forya(20, 120, 60), plain(90, 90, 110);
    if (name == QLatin1String("splash")) *target = drawSplash();
    else if (name == QLatin1String("login_activex")) *target = drawBanner(plain);
    else if (name == QLatin1String("login_activex_korva")) *target = drawBanner(korva);
    else if (name == QLatin1String("login_activex_forya")) *target = drawBanner(forya);
    else if (name == QLatin1String("korva")) *target = drawIcon(korva);
    else if (name == QLatin1String("forya")) *target = drawIcon(forya);
    else return false;
    return true;
}
