#pragma once
// The colours and fonts every 4GL widget takes: one scheme per program, owned by the application
// object (TApplication::colorSet). Embedded in a tab of another window, the server's background
// colour applies everywhere; on its own the 4GL screens keep their fixed blues.
#include <QColor>
#include <QFont>

#include <memory>

class t4JSColorScheme {
public:
    // The form background when not embedded, every background when embedded (the server sets it),
    // the window background when not embedded, and the pen of the server's lines.
    QColor colors[4] = {QColor(217, 230, 251), QColor(250, 248, 222), QColor(138, 170, 217), QColor(237, 28, 36)};
    // Set when the 4GL application is built inside a parent widget.
    bool embedded = false;

    QColor formBackground() const { return embedded ? colors[1] : colors[0]; }
    QColor windowBackground() const { return embedded ? colors[1] : colors[2]; }
    QColor lineColor() const { return colors[3]; }
    // ZR_4GLSETBACKGROUND and ZR_4GLSETLINECOLOR (values outside 0..255 keep their low byte).
    void setBackground(int red, int green, int blue);
    void setLineColor(int red, int green, int blue);

    static QColor highlightColor() { return QColor(204, 204, 204); }
    static QColor currentRowColor() { return QColor(224, 223, 227); }

    // "Lucida Console" (whatever monospace family fontconfig gives for it): pixel size 11 for the
    // fields and windows; 8 points, normal and bold, for the menu buttons. Made once each.
    const QFont& font();
    const QFont& menuFont();
    const QFont& boldMenuFont();

private:
    std::unique_ptr<QFont> m_font, m_menuFont, m_boldMenuFont;
};
