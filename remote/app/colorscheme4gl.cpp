#include "remote/app/colorscheme4gl.h"

namespace {

QColor rgb(int red, int green, int blue) { return QColor(red & 0xFF, green & 0xFF, blue & 0xFF, 255); }

std::unique_ptr<QFont> consoleFont() {
    auto f = std::make_unique<QFont>(QStringLiteral("Lucida Console"));
    // Without the family fontconfig's match for a fixed-pitch face stands in.
    f->setStyleHint(QFont::TypeWriter);
    f->setFixedPitch(true);
    return f;
}

}  // namespace

void t4JSColorScheme::setBackground(int red, int green, int blue) { colors[1] = rgb(red, green, blue); }

void t4JSColorScheme::setLineColor(int red, int green, int blue) { colors[3] = rgb(red, green, blue); }

const QFont& t4JSColorScheme::font() {
    if (!m_font) {
        m_font = consoleFont();
        m_font->setPixelSize(11);
    }
    return *m_font;
}

const QFont& t4JSColorScheme::menuFont() {
    if (!m_menuFont) {
        m_menuFont = consoleFont();
        m_menuFont->setPointSize(8);
        m_menuFont->setWeight(QFont::Normal);
    }
    return *m_menuFont;
}

const QFont& t4JSColorScheme::boldMenuFont() {
    if (!m_boldMenuFont) {
        m_boldMenuFont = consoleFont();
        m_boldMenuFont->setPointSize(8);
        m_boldMenuFont->setWeight(QFont::Bold);
    }
    return *m_boldMenuFont;
}
