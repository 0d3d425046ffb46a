#pragma once
// The combo box of a server screen: TComboBox (a QComboBox whose value is the 0-based index of the
// chosen entry, kept in its hook's stored server value), its hook TComboBoxHook (ZR_CREATECOMBOBOX)
// and TAccessibleComboBox. Entries of the form key "=" description show only the description in
// the closed box ("ZUD_12" shows " - " in place of the "="). A choice goes to the server at once
// and the focus moves on, unless the choice was made with Shift+Up/Down or Left/Right.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QAccessibleWidget>
#include <QComboBox>

class TValue;

class TComboBox : public QComboBox, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TComboBox::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    TComboBox(QWidget* parent, TValue* value);

    // The hook's stored value (null once the hook is gone: the box then changes nothing).
    void bindValue(TValue* value) { m_value = value; }
    int shownIndex() const { return m_shown; }
    // Shows the stored value's entry (the server's value: nothing is sent).
    void showStoredValue();
    // The entry a stored number stands for, as an integer; a number no int holds (or not a
    // number at all) stands for no entry (-1).
    static int indexOf(double value);
    bool isReadOnly() const { return m_readOnly; }
    // True when the flag changed.
    bool setReadOnly(bool on);
    // What the closed box shows of the current entry: the text after the first "=" (one that is
    // not the first character) unless the current program is "ZUD_12".
    QString displayText() const;

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);
    void needUpdateServer();
    void onUndo();

public slots:
    void selectItem(int index);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void selectByKeyboard(int index);

    TValue* m_value;
    int m_shown = -1;
    bool m_readOnly = false;
    bool m_keyboardChange = false;
};

class TComboBoxHook : public TControlHook {
    Q_OBJECT
public:
    TComboBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);
    ~TComboBoxHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void connectSignals() override;
    bool updateServerValue() override;
    void updateClientValue() override;
    void setReadOnly(bool on) override;
    void setCss(const QString& styleSheet) override;
    void setAccessibleName(const QString& name) override;
    void setBackgroundColor(const QColor&) override {}
    TComboBox* comboBox() const;

    // ZR_SETCOMBOARRAY: the entries, "=" shown as " - " under "ZUD_12".
    void setItems(const QStringList& items);
    // ZR_TCOMBOBOXSETHEIGHT.
    void setBoxHeight(int height);
};

// The combo box for screen readers, as the toolkit's own combo-box interface gives it (Qt 6 keeps
// that class private): the combo-box role; the drop-down list as its one child; expandable and
// expanded states; the actions that open and close the list. Its name and value are what the
// closed box shows (the description of a key "=" description entry), not the raw entry. Asked for
// its rectangle it first asks an enclosing scroll box to show it.
class TAccessibleComboBox : public QAccessibleWidget {
public:
    explicit TAccessibleComboBox(QWidget* box);
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& action) const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

private:
    QComboBox* box() const;
};

// Registers TAccessibleComboBox for "TComboBox" with the accessibility factory.
void registerComboBoxAccessible();
