#pragma once
// Finding a day's cell in the month calendar's table, for clicks and grabs.
#include "remote/controls/calendar.h"

#include <QAbstractItemView>
#include <QRect>

// The calendar's day table.
inline QAbstractItemView* dayTable(ZrCalendEx* c) {
    return c->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
}

// The cell of a day of the shown month in the table's viewport. The days of the month before
// shown in the first rows are 22 or more and the days of the month after in the last rows 14 or
// less: the first cell showing a day up to 21 and the last one showing a day from 22 are the month's.
inline QRect dayCell(ZrCalendEx* c, int day) {
    QAbstractItemView* view = dayTable(c);
    if (!view) return {};
    QAbstractItemModel* model = view->model();
    QRect found;
    for (int r = 1; r < model->rowCount(); ++r)
        for (int col = 0; col < model->columnCount(); ++col) {
            const QModelIndex i = model->index(r, col);
            if (model->data(i).toInt() != day) continue;
            if (day <= 21 && found.isValid()) continue;
            found = view->visualRect(i);
        }
    return found;
}
