#pragma once
// The close button of a workspace sub-window's title bar (a form inside the workspace), found as
// the style lays the title bar out and clicked with real input once it is on the screen.
#include "tests/support/desktop.h"
#include "tests/support/qtpump.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <chrono>

namespace {

// The middle of a part of a sub-window's title bar (its close button unless said), from the title
// bar the style draws.
inline QPoint titleBarPointOf(QMdiSubWindow* sub, QStyle::SubControl part = QStyle::SC_TitleBarCloseButton) {
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = int(sub->windowState());
    option.state |= QStyle::State_Active;
    const int border = 4;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    option.rect = QRect(border, border, sub->width() - 2 * border, height - border);
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &option, part, sub).center();
}

inline QPoint closeButtonOf(QMdiSubWindow* sub) { return titleBarPointOf(sub); }

// A real click on a sub-window's close button, as a user reaches it: the activation focuses a
// control and the workspace scrolls it into view, which may take the title bar out of sight (a
// scroll posted by the activation may also come late), so the workspace is scrolled to the
// sub-window until the close button is on the screen and stays there, and only then clicked.
inline void clickCloseButton(const Desktop& desktop, QMdiSubWindow* sub) {
    const auto reachable = [sub] {
        const QPoint p = sub->mapToGlobal(closeButtonOf(sub));
        return QApplication::widgetAt(p) == sub;
    };
    if (QMdiArea* area = sub->mdiArea()) {
        int steady = 0;
        for (int i = 0; i < 40 && steady < 2; ++i) {
            if (reachable()) {
                ++steady;
            } else {
                steady = 0;
                // the sub-window's top to the workspace's top; its right edge into sight
                const QRect g = sub->geometry();
                const int width = area->viewport()->width();
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + g.top());
                const int dx = g.left() < 0 ? g.left() : std::min(g.left(), std::max(0, g.right() - width + 1));
                area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + dx);
            }
            pumpFor(std::chrono::milliseconds(250));
        }
    }
    desktop.click(sub, closeButtonOf(sub));
}

}  // namespace
