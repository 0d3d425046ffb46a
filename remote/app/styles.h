#pragma once
// The program's widget styles. Qt 6 no longer ships the Windows XP/Vista, Motif, CDE, Cleanlooks
// and Plastique styles; each is a small proxy style over "Windows" or "Fusion" here, named after the
// toolkit class it stands for with a "T" in front (TQWindowsStyle stands for QWindowsStyle). They
// form the same class tree as the toolkit classes did, so "is the current style already of this
// kind" (dynamic_cast) answers as before. Each stand-in records the toolkit class name it stands
// for as the class information "StyleClass" (read by isWindowsStyle).
#include <QProxyStyle>

class TQWindowsStyle : public QProxyStyle {
    Q_OBJECT
    Q_CLASSINFO("StyleClass", "QWindowsStyle")
public:
    explicit TQWindowsStyle(const QString& baseKey = QStringLiteral("Windows"));
};

class TQWindowsXPStyle : public TQWindowsStyle {
    Q_OBJECT
    Q_CLASSINFO("StyleClass", "QWindowsXPStyle")
public:
    explicit TQWindowsXPStyle(const QString& baseKey = QStringLiteral("Windows"));
};

class TQWindowsVistaStyle : public TQWindowsXPStyle {
    Q_OBJECT
    Q_CLASSINFO("StyleClass", "QWindowsVistaStyle")
public:
    TQWindowsVistaStyle();
};

class TQMotifStyle : public QProxyStyle {
    Q_OBJECT
    Q_CLASSINFO("StyleClass", "QMotifStyle")
public:
    TQMotifStyle();
};

class TQCDEStyle : public TQMotifStyle {
    Q_OBJECT
    Q_CLASSINFO("StyleClass", "QCDEStyle")
public:
    TQCDEStyle();
};

class TQCleanlooksStyle : public TQWindowsStyle {
    Q_OBJECT
    Q_CLASSINFO("StyleClass", "QCleanlooksStyle")
public:
    TQCleanlooksStyle();
};

class TQPlastiqueStyle : public TQWindowsStyle {
    Q_OBJECT
    Q_CLASSINFO("StyleClass", "QPlastiqueStyle")
public:
    TQPlastiqueStyle();
};

// A style whose mnemonics are always underlined.
template <class Base>
class TBaseStyle : public Base {
public:
    using Base::Base;
    int styleHint(QStyle::StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override {
        if (hint == QStyle::SH_UnderlineShortcut) return 1;
        return Base::styleHint(hint, option, widget, returnData);
    }
};

// The flat theme: window frames get a one-pixel black outline.
template <class Base>
class TFlatTheme : public Base {
public:
    using Base::Base;
    void drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Plastique with a 25-pixel title bar whose title is drawn bold, white and centred.
class TPlastiqueStyle : public TQPlastiqueStyle {
public:
    int styleHint(QStyle::StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    int pixelMetric(QStyle::PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

using TWindowsBaseStyle = TBaseStyle<TQWindowsStyle>;
using TFlatWindowsStyle = TBaseStyle<TFlatTheme<TQWindowsStyle>>;

// Draws the flat frame outline (shared by every TFlatTheme instantiation).
void drawFlatFrame(QPainter* painter, const QWidget* widget);

template <class Base>
void TFlatTheme<Base>::drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    Base::drawPrimitive(element, option, painter, widget);
    if (element == QStyle::PE_FrameWindow) drawFlatFrame(painter, widget);
}

// The style of a style number (1 to 8) as a new object, or null for any other number.
QStyle* createNumberedStyle(int number);
// Whether the style is already of the kind that the number installs (derived classes count).
bool styleMatchesNumber(const QStyle* style, int number);
