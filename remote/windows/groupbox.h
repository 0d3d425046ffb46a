#pragma once
// The group box (ZR_CREATEGROUPBOX): a titled frame drawn round other controls. The controls the
// server places in it are made in the group's parent, as its siblings, and stay visible because
// the group is kept below them; only docked controls become the group's children, laid out by
// its align layout inside the title and the frame.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QColor>
#include <QGroupBox>
#include <QPalette>

class TGroup : public QGroupBox, public TGroupBoxLink {
    Q_OBJECT
public:
    explicit TGroup(QWidget* parent = nullptr);

    // The background colour; under the "mdi" interface mode (a parent without a style sheet) the
    // parent's background turns white too.
    void setGroupBackground(const QColor& colour);
    // The text colour the server set last, applied at each show under the "mdi" interface mode.
    void setStoredForeground(const QColor& colour) { m_foreground = colour; }
    QColor storedForeground() const { return m_foreground; }
    bool mdiTheme() const { return m_mdiTheme; }
    QRect ownRect() const { return m_rect; }
    const QPalette& windowPaletteCopy() const { return m_windowPalette; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The parent has no style sheet and the server's interface mode is "mdi".
    bool mdiRule() const;

    QColor m_foreground;
    bool m_mdiTheme = false;
    bool m_decided = false;
    QRect m_rect;
    QPalette m_windowPalette;
};

class TGroupBoxHook : public TControlHook {
    Q_OBJECT
public:
    TGroupBoxHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    // The group's parent: the container of the controls placed in the group box.
    QObject* object() const override;
    bool laysOutOnItsWidget() const override { return true; }
    void setBackgroundColor(const QColor& colour) override;
    void setForegroundColor(const QColor& colour) override;
    void setText(const QString& text) override;
    QWidget* createWidget() override;

    TGroup* group() const;
};
