#pragma once
// TAcessibleTGet: the accessibility interface of an edit field (QAccessibleWidget with the text
// and editable-text interfaces; Qt 6 has no public line-edit interface). Its value is the field's
// value as a screen reader should read it; a '*' password field reports the protected state and
// no readable text.
#include <QAccessibleWidget>

class TCustomGet;

class TAcessibleTGet : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit TAcessibleTGet(QWidget* field);

    TCustomGet* field() const;
    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    QRect rect() const override;

    // The value as read aloud (see the field's rules per type).
    static QString accessibleValue(TCustomGet* field);

    // ---- text ----
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

    // ---- editable text ----
    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

private:
    // The text a reader may see: none for a '*' password field.
    QString readableText() const;
};

// Registers the interface for the class name "TGet" with the accessibility factory.
void registerGetAccessible();
