#pragma once
// The ordinary 4GL field, a one-line edit box that applies the 4GL edit attributes itself
// (upshift, downshift, picture, autonext, no-entry, invisible, numeric fitting), and the window's
// expanded input: the wider line over the window's bottom line where a value too long for its
// field is edited.
#include "remote/4gl/input4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/hooks/widget_links.h"
#include "remote/utils/composition.h"

#include <QLineEdit>
#include <QPointer>

class QMenu;

// A line edit named "<name>.fld" while accessibility is active.
class t4JSLineEdit : public QLineEdit {
    Q_OBJECT
public:
    t4JSLineEdit(QWidget* parent, const QString& name);
};

class t4JSInputText : public t4JSLineEdit, public t4JSInputAbs, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &t4JSInputText::clicked, hook, &TObjectHook::click, on);
    }
    // On the window's current page (the window, or its current tab page); read-only and out of input.
    t4JSInputText(t4JSForm* form, uint16_t id, t4JSInputHook* hook, const QString& name);

    void copyShiftFrom(t4JSInputAbs* other) override;
    bool isExpanded() const override { return m_expandedFlag; }
    void setExpanded(bool on) override;
    void setValueText(const QString& text) override;
    void prepareInput() override;
    void markUnchanged() override;
    QWidget* widget() const override;
    char type() const override { return m_type; }
    void setType(char type) override;
    void setPicture(const QString& picture) override;
    const QString& picture() const { return m_picture; }
    void setUpshift(char on) override { m_upshift = on; }
    bool upshift() const override { return m_upshift; }
    void setDownshift(char on) override { m_downshift = on; }
    bool downshift() const override { return m_downshift; }
    void setStoredFlag(char on) override { m_storedFlag = on; }
    void setComment(const QString& text) override { m_comment = text; }
    void setMaxLength(int n) override;
    void setUpdatesEnabled(bool on) override { t4JSInputAbs::setUpdatesEnabled(on); }
    bool isGreyed() const override { return m_greyed; }
    void setGreyed(bool on) override;
    bool autoNext() const override { return m_autoNext; }
    void setAutoNext(bool on) override { m_autoNext = on; }
    bool isReadOnly() const override { return QLineEdit::isReadOnly(); }
    void setReadOnly(bool on) override { QLineEdit::setReadOnly(on); }
    void setEnabled(bool on) override { QWidget::setEnabled(on); }
    bool isInInput() const override { return m_inInput; }
    void setInInput(bool on) override { m_inInput = on; }
    bool isPassword() const override { return echoMode() == QLineEdit::Password; }
    void setPassword(bool on) override { setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }
    void selectAllIfFocused() override;
    void beginInput() override;
    void endInput() override;
    void selectOnEntry() override;
    void focusLost() override;

    bool insertMode() const { return m_insertMode; }
    const QString& savedSelection() const { return m_savedSelection; }
    // The context menu as the user would get it (the caller owns it); opening it saves the selection.
    QMenu* createFieldMenu();
    // The text rebuilt with the shift flags and the picture (a 'd' in the picture keeps it as is).
    QString applyShiftAndPicture(const QString& text) const;

signals:
    void clicked();

public slots:
    // Every edit of a field arrives here (through textChanged without a picture).
    void setText(const QString& text);
    void focusRequested();
    // Only checks its argument: 0 is refused ("Invalid length").
    void checkMaxLength(int length);
    void paste();

protected:
    // The expanded input's own construction (no form, parent the window).
    t4JSInputText(QWidget* parent, t4JSForm* form, uint16_t id, t4JSInputHook* hook, const QString& name);

    // Tab in a field in input ends the input as Return does (the toolkit would otherwise move
    // the focus on its own, without the server).
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Committed input-method text (dead-key accents, IBus, fcitx) is typed key by key through the
    // field's own editing (shift, picture, insert mode, autonext); composed text is only shown.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class PictureResult { Pass, Refused, Accepted };
    void setUp();
    PictureResult pictureKey(QKeyEvent* event);
    void insertChars(const QString& text);
    void sendKey(const QString& key);
    void showText(const QString& text);
    void runFocusOut();

    QString m_picture;
    int m_maxLength = 0;
    int m_savedCursor = 0;
    bool m_insertMode = true;
    bool m_upshift = false, m_downshift = false, m_storedFlag = false;
    bool m_autoNext = false;
    bool m_greyed = false;
    bool m_expandedFlag = false;
    bool m_inInput = false;
    bool m_inSetText = false;
    // The cursor the keys typed over a selection left, -1 when none: a key typed there goes on in
    // the selection's place (inserted in either typing mode).
    int m_runAt = -1;
    QString m_savedSelection;
    // The selection set aside while an input method composes (start, length).
    TComposition m_composition;
};

class t4JSExpandedInput : public t4JSInputText {
    Q_OBJECT
public:
    explicit t4JSExpandedInput(t4JSWindow* window);

    t4JSWindow* fieldWindow() const override { return m_window.data(); }
    bool isExpanded() const override { return true; }
    // An expanded input never expands: "Cannot expand an expanded field.".
    void setExpanded(bool on) override;
    // Takes the field's value and input until the main window submits or the text gets shorter
    // than the field.
    void expand(t4JSInputAbs* field);
    t4JSInputAbs* expandedField() const { return m_field; }

public slots:
    void cleanThisMessUp();
    void checkNeed(const QString& text);

private:
    QPointer<t4JSWindow> m_window;
    t4JSInputAbs* m_field = nullptr;
    QPointer<QWidget> m_fieldWidget;
    QMetaObject::Connection m_submitted, m_changed;
};

// The text field's maker (kind 0), registered with the input hook.
void register4GLTextField();
