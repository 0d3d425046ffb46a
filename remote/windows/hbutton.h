#pragma once
// The H-button (ZR_CREATEHBUTTON): a flat, transparent, link-like button whose caption is
// underlined while the mouse is over it; customTHButton carries a number and announces it when
// clicked (the multi-button is made of them). The tool box (ZR_CREATETOOLBOX): a column of titled
// groups, each another control of the window, of which one is open; the user's changes of the open
// group go to the server and wait for its answer.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QPushButton>
#include <QToolBox>

class THButton : public QPushButton, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &THButton::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit THButton(QWidget* parent);
    // Qt alignment flags of the caption (centred both ways, mnemonic underlined at first).
    int textAlign() const { return m_textAlign; }
    void setTextAlign(int flags);

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void paintButton();

    int m_textAlign = 0x0884;
};

class customTHButton : public THButton {
    Q_OBJECT
public:
    customTHButton(int buttonId, QWidget* parent);
    int buttonId() const { return m_buttonId; }

signals:
    void clickId(int id);

public slots:
    void onClick();

private:
    int m_buttonId;
};

class THButtonHook : public TControlHook {
    Q_OBJECT
public:
    THButtonHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);
    void setText(const QString& text) override;
    // "TEXT_ALIGN" (any case): the caption's alignment flags, a fraction cut off.
    bool setProperty(const QString& name, const tVariant& value) override;
    QWidget* createWidget() override;
    THButton* button() const;
};

class TToolBox : public QToolBox, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TToolBox::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit TToolBox(QWidget* parent);

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class TToolBoxHook : public TControlHook {
    Q_OBJECT
public:
    TToolBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    QWidget* createWidget() override;
    TToolBox* toolBox() const;

    // ZR_TB_ADDGROUP: the page control's widget at the end, with the image of a bitmap control as
    // its icon (any other image id: none); a page id without a hook, or whose widget holds the tool
    // box, adds nothing.
    void addGroup(uint16_t pageId, const QString& title, uint16_t imageId);

public slots:
    // The user opened the group at `index`: ZR_TOOLBOXCHANGEGROUP with its number from 1.
    void onChangeGroup(int index);

private:
    QWidget* pageWidget(uint16_t pageId) const;
};
