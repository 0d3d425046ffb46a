#pragma once
// The server's radio group: TRadMenu, a column (or row) of TRadioButtonItem options in one exclusive
// TRadioButtonGroup, and its hook TRadioButtonHook (ZR_CREATERADIOBUTTON). The value is the 1-based
// number of the checked option. The group takes the focus, its items never do; the arrow keys move
// the check over the enabled items and leave the group at either end.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QList>
#include <QRadioButton>

class QBoxLayout;

class TRadioButtonGroup : public QButtonGroup {
    Q_OBJECT
public:
    explicit TRadioButtonGroup(QObject* parent) : QButtonGroup(parent) { setExclusive(true); }
};

class TRadioButtonItem : public QRadioButton {
    Q_OBJECT
public:
    TRadioButtonItem(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
};

class TCustomRadioButton : public QWidget {
    Q_OBJECT
public:
    explicit TCustomRadioButton(QWidget* parent) : QWidget(parent) {}
};

class TRadMenu : public TCustomRadioButton, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TRadMenu::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    static constexpr int kItemHeight = 19;
    // Options one group takes (a column of 190,000 pixels).
    static constexpr int kMaxOptions = 10000;

    explicit TRadMenu(QWidget* parent);

    void addItem(const QString& text);
    // The options in place of the present ones, the group sized once for all of them (sized at each
    // option, a long list was laid out again per option: the square of its count).
    void setItems(const QStringList& texts);
    void clearItems();
    void setHorizontal(bool on);
    bool isHorizontal() const { return m_horizontal; }
    // Checks the first enabled item from start + step on in that direction; false past either end.
    bool moveCheck(int start, int step);
    TRadioButtonGroup* group() const { return m_group; }
    const QList<TRadioButtonItem*>& items() const { return m_items; }
    int count() const { return m_count; }
    int itemHeight() const { return m_itemHeight; }

public slots:
    void setGeometry(int x, int y, int w, int h);
    void show();
    void hide();

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);
    void navigate(int index);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void makeLayout();
    void appendItem(const QString& text);
    void repaintChecked();

    TRadioButtonGroup* m_group;
    QList<TRadioButtonItem*> m_items;
    int m_count = 0;
    int m_itemHeight = 0;
    bool m_horizontal = false;
    QBoxLayout* m_layout = nullptr;
};

// An option reads as a radio button named "<group>_RADIO_ITEM_<index>". Screen readers ask for the
// rectangle of what they reach, so the option first asks an enclosing scroll box to show it.
class TAccessibleRadioButtonItem : public QAccessibleWidget {
public:
    explicit TAccessibleRadioButtonItem(QWidget* item);
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::State state() const override;
};

class TRadioButtonHook : public TControlHook {
    Q_OBJECT
public:
    TRadioButtonHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void connectSignals() override;
    void updateClientValue() override;
    void setReadOnly(bool on) override;
    void setBounds(int x, int y, int width, int height, bool flag) override;
    TRadMenu* menu() const;

public slots:
    void doOnClick(int id);
    void doOnNavigate(int index);

private slots:
    void afterClick(int id);
};

// ZR_CREATERADIOBUTTON and the options' accessibility.
void registerRadioButtonHooks();
