#include "remote/4gl/display4gl.h"

#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "lib_base/stringz.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/app/tapplication.h"

#include <QWidget>

#include <cstring>
#include <string>

t4JSColorScheme& fourGLScheme() {
    if (TApplication* app = application()) return app->colorSet();
    static t4JSColorScheme standalone;
    return standalone;
}

void fillBackground(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Window, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void t4JSColorCode(int code, QColor& colour) {
    switch (code) {
    case 1: colour = QColor(255, 255, 255); break;
    case 2: colour = QColor(255, 255, 0); break;
    case 3: colour = QColor(255, 0, 255); break;
    case 4: colour = QColor(255, 0, 0); break;
    case 5: colour = QColor(0, 255, 255); break;
    case 6: colour = QColor(0, 255, 0); break;
    case 7: colour = QColor(0, 0, 255); break;
    case 8: colour = QColor(0, 0, 0); break;
    default: break;
    }
}

int messageBoxIconCode(const QString& name) {
    const QString n = name.toUpper();
    if (n == QLatin1String("INFO")) return 1;
    if (n == QLatin1String("EXCLAMATION")) return 2;
    if (n == QLatin1String("STOP")) return 3;
    if (n == QLatin1String("QUESTION")) return 4;
    return 0;
}

void expandNewlineEscapes(tString& text) {
    std::string s(text.c_str(), static_cast<size_t>(text.Length()));
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '\\' && s[i + 1] == 'n') {
            s[i] = '\n';
            s[i + 1] = ' ';
        }
    text = tString(s.c_str(), static_cast<int>(s.size()) + 1);
}

void fitNumberToWidth(tString& text, int width) {
    const std::string s(text.c_str(), static_cast<size_t>(text.Length()));
    const int length = static_cast<int>(s.size());
    if (width >= length) return;
    if (width < 0) width = 0;
    size_t separator = s.find('.');
    if (separator == std::string::npos) separator = s.find(',');
    std::string out;
    if (separator == std::string::npos) {
        const size_t first = s.find_first_not_of(' ');
        const size_t last = s.find_last_not_of(' ');
        const int trimmed = first == std::string::npos ? 0 : static_cast<int>(last - first + 1);
        out = trimmed > width ? std::string(static_cast<size_t>(width) + 1, '*') : s.substr(s.size() - width);
    } else {
        const int p = static_cast<int>(separator);
        if (width < p) out = std::string(static_cast<size_t>(width), '*');
        else if (width == p + 1) out = s.substr(0, separator);
        else out = s.substr(0, static_cast<size_t>(width));
    }
    text = tString(out.c_str(), static_cast<int>(out.size()) + 1);
}

QString joinedUpTo(const tStringList& pieces, int most) {
    QString out;
    for (int i = 0; i < pieces.Count() && out.size() < most; ++i) out += toQString(pieces.Get(i));
    out.truncate(most);
    return out;
}
