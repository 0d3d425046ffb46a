#pragma once
// The standard button: SButton, a push button whose look is chosen by a standard type number (Ok,
// Cancelar, Excluir, ...): the type gives its caption, short caption, tool tip and image. Under a
// Windows style without the "FLAT" theme and without style sheets it shows only its image; else
// the short caption beside the image. TSButtonHook is its hook (ZR_CREATEBUTTON); the client's own
// dialogs make SButtons directly (makeStandardButton).
#include "remote/windows/buttonhook.h"
#include "remote/windows/tbutton.h"

#include <QAccessibleWidget>

class SButton : public TButton {
    Q_OBJECT
public:
    // One row of the type table; null when the type has none (no caption, no image).
    struct TypeEntry {
        int type;
        const char* caption;  // UTF-8
        const char* shortCaption;  // null: the caption
        const char* image;
    };
    static const TypeEntry* typeEntry(int type);

    explicit SButton(QWidget* parent);
    ~SButton() override;

    // Sets the type's look; a null caption takes the table's. The same type again changes nothing.
    void setType(int type, const QString& caption = QString());
    int type() const { return m_type; }
    // The button's own image; unless forced, only under a Windows style without the "FLAT" theme.
    // The button then takes the image's size.
    void setTypeImage(const QString& name, bool forced, bool themeVariant);
    // Captions are ignored while the button shows only its image.
    void setText(const QString& text) override;
    bool isTypedButton() const override { return true; }
    // "SBUTTON_TYPE_<type>": the name screen readers and test tools know the button by.
    QString typeName() const;
    // Whether the button shows its image alone (Windows style, no "FLAT" theme).
    bool imageOnly() const;

private:
    int m_type = 0;
};

// The push buttons' accessibility: a typed button is named by its type, any other by its object
// name.
class TAcessibleButton : public QAccessibleWidget {
public:
    explicit TAcessibleButton(QWidget* button);
    QString text(QAccessible::Text t) const override;
    // An enclosing scroll box brings the button into view first.
    QRect rect() const override;
};

class TSButtonHook : public TButtonHook {
    Q_OBJECT
public:
    TSButtonHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void setBounds(int x, int y, int width, int height, bool flag) override;
    void setBitmap(const QString& name) override;
    SButton* standardButton() const;
};

// ZR_CREATEBUTTON, the push buttons' accessibility and the maker of the client dialogs' standard
// buttons.
void registerStandardButtonHooks();
