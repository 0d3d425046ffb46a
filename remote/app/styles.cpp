#include "remote/app/styles.h"

#include <QPainter>
#include <QStyleOptionComplex>
#include <QStyleOptionTitleBar>
#include <QWidget>

TQWindowsStyle::TQWindowsStyle(const QString& baseKey) : QProxyStyle(baseKey) {}
TQWindowsXPStyle::TQWindowsXPStyle(const QString& baseKey) : TQWindowsStyle(baseKey) {}
TQWindowsVistaStyle::TQWindowsVistaStyle() : TQWindowsXPStyle(QStringLiteral("Fusion")) {}
TQMotifStyle::TQMotifStyle() : QProxyStyle(QStringLiteral("Windows")) {}
TQCDEStyle::TQCDEStyle() = default;
TQCleanlooksStyle::TQCleanlooksStyle() : TQWindowsStyle(QStringLiteral("Fusion")) {}
TQPlastiqueStyle::TQPlastiqueStyle() : TQWindowsStyle(QStringLiteral("Fusion")) {}

void drawFlatFrame(QPainter* painter, const QWidget* widget) {
    if (!painter || !widget) return;
    painter->save();
    painter->setPen(QColor(Qt::black));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(0, 0, widget->width() - 1, widget->height() - 1);
    painter->restore();
}

int TPlastiqueStyle::styleHint(QStyle::StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_UnderlineShortcut) return 1;
    return TQPlastiqueStyle::styleHint(hint, option, widget, returnData);
}

int TPlastiqueStyle::pixelMetric(QStyle::PixelMetric metric, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (metric == QStyle::PM_TitleBarHeight) return 25;
    return TQPlastiqueStyle::pixelMetric(metric, option, widget);
}

void TPlastiqueStyle::drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* painter, const QWidget* widget) const {
    TQPlastiqueStyle::drawComplexControl(control, option, painter, widget);
    if (control != QStyle::CC_TitleBar || !painter) return;
    const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
    if (!bar) return;
    painter->save();
    QFont font = widget ? widget->font() : painter->font();
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(QColor(Qt::white));
    painter->drawText(bar->rect, Qt::AlignCenter, bar->text);
    painter->restore();
}

QStyle* createNumberedStyle(int number) {
    switch (number) {
    case 1:
    case 8: return new TBaseStyle<TQWindowsStyle>();
    case 2: return new TBaseStyle<TQWindowsXPStyle>();
    case 3: return new TQMotifStyle();
    case 4: return new TQCDEStyle();
    case 5: return new TPlastiqueStyle();
    case 6: return new TBaseStyle<TQCleanlooksStyle>();
    case 7: return new TBaseStyle<TQWindowsVistaStyle>();
    default: return nullptr;
    }
}

bool styleMatchesNumber(const QStyle* style, int number) {
    if (!style) return false;
    switch (number) {
    case 1:
    case 8: return dynamic_cast<const TBaseStyle<TQWindowsStyle>*>(style) != nullptr;
    case 2: return dynamic_cast<const TBaseStyle<TQWindowsXPStyle>*>(style) != nullptr;
    case 3: return dynamic_cast<const TQMotifStyle*>(style) != nullptr;
    case 4: return dynamic_cast<const TQCDEStyle*>(style) != nullptr;
    case 5: return dynamic_cast<const TPlastiqueStyle*>(style) != nullptr;
    case 6: return dynamic_cast<const TBaseStyle<TQCleanlooksStyle>*>(style) != nullptr;
    case 7: return dynamic_cast<const TBaseStyle<TQWindowsVistaStyle>*>(style) != nullptr;
    default: return false;
    }
}
