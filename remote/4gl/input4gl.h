#pragma once
// The 4GL forms and their fields.
//
// t4JSInputAbs is the common face of every 4GL input field, whatever widget shows it: the field's
// widget class derives from its Qt widget first and from t4JSInputAbs second. The input hook, the
// form, the arrays and the window talk to fields only through it.
//
// t4JSForm groups the fields and labels of one form of a 4GL window: it shows and hides them
// together, keeps their input order and knows the current field.
//
// t4JSInputHook is the hook ZR_4GLCREATEEDITALIAS builds through the component factory; it makes
// the field of the requested kind on the window's current form (through the field makers below)
// and turns the field's messages into calls on t4JSInputAbs.
//
// Field kinds, the same numbers in the create message's type text and in the widget made:
//   0 text (one line; another line count makes the multi-line kind 8), 1 image ("BMP"),
//   2 radio ("RADIO"), 3 check ("CHECK"), 5 line edit with a button ("FIELD_BMP"),
//   8 multi-line; 4 "COMBO", 6 "BUTTON" and 7 "LABEL" are not implemented (assertion).
#include "remote/hooks/controlhook.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class QKeySequence;
class QLabel;
class QLineEdit;
class QPixmap;
class MESSAGE_ZR_4GLCREATEEDITALIAS;
class t4JSForm;
class t4JSInputHook;
class t4JSMainWindow;
class t4JSWindow;

namespace fourgl {
// Field kinds (t4JSInputAbs::kind and the create message's type).
enum FieldKind : int {
    KindText = 0,
    KindImage = 1,
    KindRadio = 2,
    KindCheck = 3,
    KindCombo = 4,
    KindFieldButton = 5,
    KindButton = 6,
    KindLabel = 7,
    KindMultiLine = 8,
};
// The type text of ZR_4GLCREATEEDITALIAS as a kind, without case: "RADIO" 2, "BUTTON" 6,
// "CHECK" 3, "FIELD_BMP" 5, "COMBO" 4, "LABEL" 7, "BMP" 1, anything else 0.
int fieldTypeOf(const QString& type);
// The kind of widget a create message builds: 0 with a line count other than 1 is 8.
int widgetKindOf(int fieldType, int lineCount);
} // namespace fourgl

class t4JSInputAbs {
public:
    t4JSInputAbs(t4JSForm* form, uint16_t id, t4JSInputHook* hook, const QString& name);
    virtual ~t4JSInputAbs();
    t4JSInputAbs(const t4JSInputAbs&) = delete;
    t4JSInputAbs& operator=(const t4JSInputAbs&) = delete;

    // ---- the virtual operations, in slot order ----
    virtual t4JSForm* form() const { return m_form; }
    // The form's window. (Named so because every field is also a QWidget, whose window() is its
    // top-level widget.)
    virtual t4JSWindow* fieldWindow() const;
    // A key of an action the field may take itself (arrays move their row); true when it did.
    virtual bool handleArrowKey(const QKeySequence& key);
    virtual void copyShiftFrom(t4JSInputAbs* other);
    virtual bool isExpanded() const { return false; }
    virtual void setExpanded(bool) {}
    virtual void setValueText(const QString& text) = 0;
    virtual QString value() const { return m_value; }
    virtual void prepareInput() {}
    virtual void initValue() {}
    virtual void markUnchanged() {}
    // The widget that takes the field's input now (a text field being expanded answers the
    // window's expanded input).
    virtual QWidget* widget() const = 0;
    virtual char type() const = 0;
    virtual void setType(char type) = 0;
    virtual void setPicture(const QString&) {}
    virtual void setUpshift(char) {}
    virtual bool upshift() const { return false; }
    virtual void setDownshift(char) {}
    virtual bool downshift() const { return false; }
    virtual void setStoredFlag(char) {}
    virtual void setComment(const QString&) {}
    virtual QString comment() const { return m_comment; }
    virtual int column() const { return m_column; }
    // Stores n - 1 (the input hook adds one first), then places the widget.
    virtual void setColumn(int n);
    virtual int line() const { return m_line; }
    virtual void setLine(int n);
    // Width in characters. (Named so because QWidget::width() is the width in pixels.)
    virtual int fieldWidth() const { return m_width; }
    // Width and display width, then the widget's size.
    virtual void setWidth(int n);
    virtual int lines() const { return m_lines; }
    virtual void setLines(int n);
    // The widget at the window's cell (column, line); every kind places its widget the same way.
    virtual void place();
    // The widget's size in cells: (width + 1) x lines.
    virtual void resizeToCells();
    // setWidth (n) and room for n characters of value.
    virtual void setMaxLength(int n);
    virtual int visibleWidth() const { return fieldWidth(); }
    virtual void setImage(const QPixmap&) {}
    virtual void setUpdatesEnabled(bool on);
    virtual bool isGreyed() const { return false; }
    virtual void setGreyed(bool) {}
    virtual bool autoNext() const { return false; }
    virtual void setAutoNext(bool) {}
    virtual bool isReadOnly() const { return false; }
    virtual void setReadOnly(bool) {}
    virtual void setEnabled(bool) {}
    virtual bool isInInput() const { return true; }
    virtual void setInInput(bool) {}
    virtual bool isPassword() const { return false; }
    virtual void setPassword(bool) {}
    virtual void setActionKey(const QString& key) { m_actionKey = key; }
    virtual void selectAllIfFocused() {}
    // The background role of every colour group, filled; the Text role of the active and inactive
    // groups; a copy of the display font with underline.
    virtual void setBackgroundColor(const QColor& colour);
    virtual void setForegroundColor(const QColor& colour);
    virtual void setUnderline();
    virtual QString actionKey() const { return m_actionKey; }
    virtual void setId(uint16_t id) { m_id = id; }
    virtual uint16_t id() const { return m_id; }
    virtual void beginInput() {}
    virtual void endInput() {}
    virtual void setConfig(const QString&) {}
    virtual void afterInputMessage() {}
    virtual void selectOnEntry() {}
    virtual void markShown() { m_shown = true; }
    // Puts the widget above its siblings, keeping its place and size (display arrays).
    virtual void bringToFront();

    // ---- shared, not virtual in the slot table ----
    // Ctrl+Ins: kinds 0 and 5 copy the line edit's selection; the multi-line kind overrides it.
    virtual void copySelection();
    // ZR_4GLENDDISPLAYFORMLINE on a radio field (kind 2): the form's display is complete.
    virtual void finishDisplay() {}
    // The main window submits while another field than this one, which had the focus at the
    // request, is current: the field lost the focus.
    virtual void focusLost() {}
    // ZR_4GLGETCURSORPOS of the multi-line kind: its text cursor's column times (block + 1).
    virtual int cursorProduct() const { return 0; }

    int kind() const { return m_kind; }
    t4JSInputHook* hook() const { return m_hook; }
    const QString& name() const { return m_name; }
    bool shown() const { return m_shown; }
    int displayWidth() const { return m_displayWidth; }
    void setDisplayWidth(int n) { m_displayWidth = n; }
    bool isArrayField() const { return m_arrayField; }
    void setArrayField(bool on) { m_arrayField = on; }
    bool isPasting() const { return m_pasting; }
    bool isExpanding() const { return m_expanding; }
    // The field's own widget (the Qt half of the field), whatever widget() answers meanwhile.
    QWidget* fieldWidget() const { return m_self; }
    // The line edit of kinds 0 and 5 (null for the others).
    QLineEdit* lineEdit() const { return m_lineEdit; }
    // The main window of the field's window (null once it has gone).
    t4JSMainWindow* mainWindow() const;

protected:
    friend class t4JSForm;
    // Called by the kind's constructor: the kind number, the field's own widget and, for kinds 0
    // and 5, its line edit.
    void setKindWidget(int kind, QWidget* self, QLineEdit* lineEdit = nullptr);

    QString m_value;
    int m_column = 0;
    int m_line = 0;
    int m_width = 0;
    int m_lines = 0;
    QString m_actionKey;
    char m_type = 'C';
    QString m_comment;
    t4JSInputHook* m_hook;
    int m_kind = 0;
    bool m_shown = false;
    int m_displayWidth = 0;
    bool m_arrayField = false;
    bool m_pasting = false;
    bool m_expanding = false;
    QString m_name;
    QPointer<t4JSForm> m_form;
    uint16_t m_id;
    QLineEdit* m_lineEdit = nullptr;
    QWidget* m_self = nullptr;
};

// The fields of a form in creation order (the list does not own them: their widgets belong to the
// window's widget tree), found by id at once: an array line of a million ids, or an input order of
// thousands applied to every form at each change, looked each one up.
class t4JSInputList {
public:
    using const_iterator = std::vector<t4JSInputAbs*>::const_iterator;
    // The first field (in creation order) with the id, or null.
    t4JSInputAbs* findById(uint16_t id) const;
    void add(t4JSInputAbs* field);
    void remove(t4JSInputAbs* field);
    const_iterator begin() const { return m_fields.begin(); }
    const_iterator end() const { return m_fields.end(); }
    size_t size() const { return m_fields.size(); }
    bool empty() const { return m_fields.empty(); }

private:
    std::vector<t4JSInputAbs*> m_fields;
    // Each id's fields in creation order (a program may give two fields one id).
    std::unordered_map<uint16_t, std::vector<t4JSInputAbs*>> m_byId;
};

class t4JSForm : public QObject {
    Q_OBJECT
public:
    t4JSForm(t4JSWindow* window, const QString& name);
    // Deletes (deferred) the widget of every field and every label.
    ~t4JSForm() override;

    t4JSWindow* window() const;
    // The parent of a new field's widget: the window's current page (its current tab page, or the
    // window itself); null once the window has gone.
    QWidget* fieldParent() const;
    const QString& name() const { return m_name; }
    const t4JSInputList& inputs() const { return m_inputs; }
    // Display font and white background on the widget, the widget at its cell; appended.
    void addInput(t4JSInputAbs* field);
    // A field that goes before its form (its hook was freed).
    void removeInput(t4JSInputAbs* field);
    std::vector<uint16_t>& inputOrder() { return m_inputOrder; }
    const std::vector<QLabel*>& labels() const { return m_labels; }

    t4JSInputAbs* currentField() const { return m_currentField; }
    // A null field leaves the current field as it is.
    void setCurrentField(t4JSInputAbs* field);
    void forgetCurrentField() { m_currentField = nullptr; }

    // Input of the fields in the input order starts (double clicks on the window submit) and stops.
    void startInput();
    void stopInput();
    void showAll();
    void hideAll();
    // ZR_4GLDISPLAYFORMLINE: the line with brackets and '-' runs rewritten, as a text of the window
    // (on its current page).
    void displayFormLine(int line, int column, const QString& text);
    // The rewrite itself: '[' and ']' become blanks, and a run of '-' (with its '+' corners) keeps
    // only its last '-'.
    static QString rewriteFormLine(const QString& text);

public slots:
    void dblClick();

private:
    QPointer<t4JSWindow> m_window;
    QString m_name;
    std::vector<QLabel*> m_labels;
    t4JSInputList m_inputs;
    std::vector<uint16_t> m_inputOrder;
    t4JSInputAbs* m_currentField = nullptr;
    // The window's double click while input runs. Kept to be undone by itself: a connection looked
    // for among the window's others (one a form) made a window of many forms slow to start and end
    // their input, and slower to close.
    QMetaObject::Connection m_dblClick;
};

// The forms of a window, owned.
class t4JSFormList {
public:
    t4JSFormList() = default;
    ~t4JSFormList();
    t4JSFormList(const t4JSFormList&) = delete;
    t4JSFormList& operator=(const t4JSFormList&) = delete;
    // The first form of that name, without case, or null.
    t4JSForm* find(const QString& name) const;
    void append(t4JSForm* form) { m_forms.push_back(form); }
    const std::vector<t4JSForm*>& forms() const { return m_forms; }
    // Every form, deleted from the front.
    void clear();

private:
    std::vector<t4JSForm*> m_forms;
};

class t4JSInputHook : public TControlHook {
    Q_OBJECT
public:
    // Checks owner and form ("INVALID OWNER HANDLE", "INVALID ACTIVE FORM", "Input nao
    // implementado."), makes the field of the message's kind and sets it up.
    t4JSInputHook(uint16_t id, TObjectHook* ownerHook, TTerminalMessageHook* session,
                  MESSAGE_ZR_4GLCREATEEDITALIAS& message);
    ~t4JSInputHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* widget() const override;
    // The field, null once its widget has gone (with its form or its window).
    t4JSInputAbs* field() const { return m_fieldWidget ? m_field : nullptr; }
    t4JSWindow* window() const;

    // ZR_4GLATRIBUTE's colour code with its reverse flag, on the field.
    static void applyColours(t4JSInputAbs* field, int code, bool reverse);

signals:
    void toFront();

private:
    friend class t4JSDisplayArrayHook;  // an array's wait and cursor position go to its current field
    void onWaitSubmit(TReceiveMessage* message, bool focus);
    int cursorPosition() const;
    void setImage(const QString& name, const uint8_t* data, int size);

    t4JSInputAbs* m_field = nullptr;
    QPointer<QWidget> m_fieldWidget;
    QPointer<t4JSMainWindow> m_countedIn;  // the main window whose field total counts this field
};

// The field makers: one per widget kind (0 text, 1 image, 2 radio, 3 check, 5 line edit with
// button, 8 multi-line). A kind without a maker builds no field: its create message is logged
// once and no hook is made (the factory's rule for controls not built yet). Each kind's own file
// registers its maker in its registration function, called from register4GLHooks.
struct t4JSFieldArgs {
    t4JSForm* form;
    uint16_t id;
    t4JSInputHook* hook;
    QString name;                           // form name + field name
    MESSAGE_ZR_4GLCREATEEDITALIAS* message; // the create message (type, extra text, lines, ...)
};
using t4JSFieldMaker = std::function<t4JSInputAbs*(const t4JSFieldArgs& args)>;
void register4GLFieldMaker(int widgetKind, t4JSFieldMaker maker);
bool has4GLFieldMaker(int widgetKind);
// The field of that kind, or null when the kind has no maker yet.
t4JSInputAbs* make4GLField(int widgetKind, const t4JSFieldArgs& args);

// The component factory builds t4JSInputHook for ZR_4GLCREATEEDITALIAS (the kinds' makers are
// registered by their own files).
void register4GLInputHook();
