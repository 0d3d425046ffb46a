#pragma once
// 4GL DISPLAY ARRAY and INPUT ARRAY: a block of screen lines, each made of fields of the window's
// current form, scrolled through a program array that lives on the server. t4JSDisplayArrayHook
// (ZR_4GLCREATEDISPLAYARRAY) and t4JSInputArrayHook (ZR_4GLCREATEINPUTARRAY) come through the
// component factory under the window's hook; the server names the fields of each line, ends the
// list, says how many rows there are and which is on top, and marks the current line. A scroll bar
// right of the block turns its use into 4GL keys that it submits.
#include "remote/hooks/controlhook.h"

#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QString>

#include <memory>
#include <vector>

class MESSAGE_ZR_4GLINPUT;
class t4JSDisplayArray;
class t4JSInputAbs;
class t4JSInputHook;
class t4JSMainWindow;
class t4JSWindow;
class tStringList;

// The vertical scroll bar of an array. Inactive (no more rows than lines) it ignores the mouse and
// paints as a plain block of the form's background.
class t4JSScrollBar : public QScrollBar {
    Q_OBJECT
public:
    t4JSScrollBar(QWidget* parent, t4JSDisplayArray* array);
    bool isActive() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    const QString& lastKey() const { return m_lastKey; }

public slots:
    void mousePressing(int action);
    void sliderwasPressed();
    void sliderwasReleased() {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void send(const QString& key);
    t4JSMainWindow* mainWindow() const;

    bool m_active = false;
    bool m_dragging = false;
    int m_valueAtPress = 0;
    QString m_lastKey;
    t4JSDisplayArray* m_array;
};

// A field held beside its form, watched through its widget: null once the field has gone.
class t4JSFieldRef {
public:
    t4JSFieldRef() = default;
    t4JSFieldRef(t4JSInputAbs* field);
    t4JSInputAbs* get() const { return m_guard ? m_field : nullptr; }

private:
    t4JSInputAbs* m_field = nullptr;
    QPointer<QWidget> m_guard;
};

// One screen line: its position among the lines and its fields. The form owns the fields; each is
// watched through its widget, so that a field freed before the array is passed over.
struct t4JSArrayLine {
    int index = 0;
    std::vector<t4JSFieldRef> entries;
    std::vector<t4JSInputAbs*> fields() const;
};

class t4JSDisplayArray : public QObject {
    Q_OBJECT
public:
    explicit t4JSDisplayArray(t4JSWindow* window);
    ~t4JSDisplayArray() override;

    t4JSWindow* window() const;
    const std::vector<t4JSArrayLine>& lines() const { return m_lines; }
    t4JSScrollBar* scrollBar() const { return m_scroll.data(); }
    int left() const { return m_left; }
    int top() const { return m_top; }
    int right() const { return m_right; }
    int height() const { return m_height; }
    bool scrollPlaced() const { return m_scrollPlaced; }

    // ZR_4GLARRAYIDSINPUTS: a new line of the fields with these ids in the window's current form,
    // each field once (the ids the form does not hold are left out, with one log line).
    void addLine(const tStringList& ids);
    // ZR_4GLENDARRAYIDSINPUTS: the block's bounds; a field with a button narrows its neighbour.
    void layOut();
    // ZR_4GLSETARRAYROW: the line's fields in the current row's colour, the others white.
    void setCurrentRow(int row);
    // ZR_4GLENDARRAYS: every field disabled and white.
    void endArrays();
    // ZR_4GLARRAYSCROLL: rows beyond the lines disabled, the scroll bar placed and shown.
    void scroll(int rowCount, int topRow);
    // Every field of the lines, in order.
    std::vector<t4JSInputAbs*> fields() const;

signals:
    void toFront();

public slots:
    void positionChanged(int, int) {}
    void onDeletedScroll() { m_scroll = nullptr; }

private:
    QPointer<t4JSWindow> m_window;
    std::vector<t4JSArrayLine> m_lines;
    QPointer<t4JSScrollBar> m_scroll;
    int m_left = 0, m_top = 0, m_right = 0, m_height = 0;
    bool m_scrollPlaced = false;
};

class t4JSDisplayArrayHook : public TControlHook {
    Q_OBJECT
public:
    // The owner must be a 4GL window's hook ("INVALID OWNER HANDLE" otherwise).
    t4JSDisplayArrayHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~t4JSDisplayArrayHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    t4JSDisplayArray* array() const { return m_array; }
    t4JSInputAbs* currentField() const { return m_current.get(); }

public slots:
    void onDetroyWidget() { m_array = nullptr; }

protected:
    // The field hook of the id among the owner's hooks; "Input não encontrado." at `line` when none.
    t4JSInputHook* fieldHook(uint16_t fieldId, const char* file, int line);
    // ZR_4GLINPUT: the named field in use, editable, with the value and type ("Input não
    // encontrado." at `file` and `line` for an unknown id).
    t4JSInputAbs* takeInput(MESSAGE_ZR_4GLINPUT* message, const char* file, int line);
    // The wait of ZR_4GLWAITSUBMIT goes to the field's own hook; without a field the main window
    // keeps the request with no field focused.
    void waitOnField(t4JSInputAbs* field, TReceiveMessage* message);
    // ZR_4GLGETCURSORPOS answered from the field (0 without one).
    int cursorPositionOf(t4JSInputAbs* field) const;

    t4JSDisplayArray* m_array = nullptr;
    t4JSFieldRef m_current;
};

class t4JSInputArrayHook : public t4JSDisplayArrayHook {
    Q_OBJECT
public:
    t4JSInputArrayHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    t4JSInputAbs* inputField() const { return m_inputCurrent.get(); }

private:
    t4JSFieldRef m_inputCurrent;
};

// The component factory builds the two array hooks for ZR_4GLCREATEDISPLAYARRAY and
// ZR_4GLCREATEINPUTARRAY.
void register4GLArrayHooks();
