#pragma once
// The month calendar (ZR_CREATECALEND): ZrCalendEx, a toolkit calendar whose navigation bar is
// covered by a header of our own (TCalendarHeader with its four TCalendarButtons), and its hook
// TZRCalendarHook. The server colours restricted days and weekdays, sets the picked day and reads
// it back as a date serial; it is told when the picked day (ZR_CHANGE) or the shown month
// (ZR_CHANGEMES) changes, when it asked for that.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QLabel>
#include <QList>

#include <array>
#include <map>
#include <utility>

// A small clickable label of the calendar's header.
class TCalendarButton : public QLabel {
    Q_OBJECT
public:
    explicit TCalendarButton(const QString& text, QWidget* parent = nullptr);
    // Text, border and background colours; with `noBorder` the border is left out.
    void setColors(const QColor& text, const QColor& border, const QColor& background, bool noBorder = false);
    bool isClickable() const { return !text().trimmed().isEmpty(); }

signals:
    void clicked(TCalendarButton* button);

public slots:
    // Kept for a day grid owning the button; this system never gives a button one.
    void onUpdateSelected() {}
    void onUpdateException() {}
    void onUpdateColorsDays() {}

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateCursorShape();
};

// "<<", "< ", the month and year, " >", ">>": moves a date by years and months.
class TCalendarHeader : public THBox {
    Q_OBJECT
public:
    explicit TCalendarHeader(const QDate& date, QWidget* parent = nullptr);
    QDate date() const { return m_date; }
    // Takes the date and renews the label without emitting dateChanged.
    void setDate(const QDate& date);
    QString labelText() const;
    TCalendarButton* button(int index) const { return m_buttons.at(size_t(index)); }  // 0 "<<" .. 3 ">>"

signals:
    void dateChanged(QDate date);

public slots:
    void onClick(TCalendarButton* button);

private:
    QDate m_date;
    QStringList m_months;
    QLabel* m_label = nullptr;
    std::array<TCalendarButton*, 4> m_buttons{};
};

class ZrCalendEx : public QCalendarWidget, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &ZrCalendEx::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &ZrCalendEx::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit ZrCalendEx(QWidget* parent = nullptr);

    // Makes the date the initial, current and selected one, limits the widget to its month and adds
    // it to the picked days; emits nothing.
    void setDate(const QDate& date);
    QDate currentDate() const { return m_current; }
    QDate initialDate() const { return m_initial; }
    const QList<QDate>& selection() const { return m_selection; }
    bool multiSelection() const { return m_multi; }
    void setMultiSelection(bool on);
    // Restricted days of the server: text and border colours by day of month.
    void setDayColors(int day, const QColor& text, const QColor& border);
    void removeDayColors(int day);
    void clearDayColors();
    bool hasDayColors(int day) const { return m_dayColors.count(day) != 0; }
    // Weekday text colour, Monday 1 to Sunday 7; other numbers change nothing.
    void setWeekdayColor(int weekday, const QColor& colour);
    QColor weekdayColor(int weekday) const;
    TCalendarHeader* header() const { return m_header; }
    QWidget* headerPanel() const { return m_panel; }

signals:
    void changeDate(QDate oldDate, QDate newDate);
    void changeMonth();
    void dlbclicked();
    // Declared for the control hook's focus reports; the calendar takes no focus.
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);

public slots:
    void headerChangedDate(QDate date);
    void slot_clicked(QDate date);
    void slot_dblclicked(QDate date);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void limitToMonth(const QDate& date);

    QDate m_initial;
    QDate m_current;
    QList<QDate> m_selection;
    bool m_multi = false;
    std::map<int, std::pair<QColor, QColor>> m_dayColors;
    std::array<QColor, 7> m_weekdayColors;
    TCalendarHeader* m_header = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_navigationBar = nullptr;
};

class TZRCalendarHook : public TControlHook {
    Q_OBJECT
public:
    TZRCalendarHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    ZrCalendEx* calendar() const;
    double startDate() const { return m_start; }
    double endDate() const { return m_end; }

public slots:
    void onChangeDate(QDate oldDate, QDate newDate);
    void onChangeMonth();

private:
    double m_start = 0;
    double m_end = 0;
};

// The date of a serial as the session reads it (invalid for no date) and a date as a serial.
QDate dateFromSerial(double serial);
double serialFromDate(const QDate& date, int pivot);

void registerCalendarHooks();
