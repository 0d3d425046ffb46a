#pragma once
// The pop-ups an edit field opens beside itself when F3 (or its side button) asks and the field
// has no F3 lookup: TCustomCalc, a four-function calculator that types straight into a numeric
// field (operators combine left to right, no precedence), and TCustomCalend, a month calendar
// that writes the picked day into a date field. Neither talks to the server: the field sends its
// value later as usual. Both keep themselves inside the screen that shows the field.
#include <QDate>
#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCalendarWidget;
class QPushButton;
class QToolButton;
class TCustomGet;
class TValue;

class TCustomCalc : public QDialog {
    Q_OBJECT
public:
    enum Button { Clear = 2, Minus = 3, Plus = 4, Divide = 5, Times = 6, Digit0 = 7, Digit9 = 16, Ok = 17, Esc = 18,
                  Equals = 19, Point = 20, Sign = 21 };
    enum Pending { None = 0, Add = 1, Subtract = 2, Multiply = 3, Div = 4, Result = 5 };

    TCustomCalc(TCustomGet* field, TValue* value);

    // Where the calculator opens for a field at `fieldBottomLeft` (global) of that size, on a
    // desktop of `desktop` with the taskbar's height at the bottom.
    static QPoint placement(QPoint fieldBottomLeft, QSize field, QSize dialog, QRect desktop, int taskbar);

    double total() const { return m_total; }
    int pending() const { return m_pending; }
    QToolButton* button(int id) const;

public slots:
    void doBtnClick(int id);
    // Cancels: the number the field held at opening comes back (the field is still marked modified).
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void apply(int next);
    void typeChar(char c);

    int m_position = -1;
    double m_saved = 0.0;
    double m_total = 0.0;
    int m_pending = None;
    bool m_newNumber = true;
    QButtonGroup* m_group;
    TCustomGet* m_field;
    TValue* m_value;
};

class TCustomCalend : public QDialog {
    Q_OBJECT
public:
    TCustomCalend(TCustomGet* field, TValue* value, Qt::WindowFlags flags);

    // The dialog's place: at `wanted` (the field's bottom-left corner), kept inside `screen` (the
    // available area of the field's screen); above the field (whose top is `fieldTop`) when it
    // would pass the bottom.
    static QPoint placement(QPoint wanted, QSize dialog, QRect screen, int fieldTop);

    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* todayButton() const { return m_today; }
    QDate initialDate() const { return m_initial; }

signals:
    void onEnter(QDate date);

public slots:
    void onClicked(QDate date);
    void onClickedToday();
    void onEditingFinished();

private:
    TCustomGet* m_field;
    TValue* m_value;
    QDate m_initial;
    QCalendarWidget* m_calendar;
    QPushButton* m_today;
};
