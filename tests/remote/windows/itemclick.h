#pragma once
// A user's double click on an item view's row: press, double click, release (what the view gets
// from a second click; QTest's own double click leaves out the press the view needs).
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

inline void doubleClickAt(QAbstractItemView* view, const QRect& row) {
    QWidget* area = view->viewport();
    const QPoint at = row.center();
    QTest::mousePress(area, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(area, &twice);
    QTest::mouseRelease(area, Qt::LeftButton, {}, at);
}
