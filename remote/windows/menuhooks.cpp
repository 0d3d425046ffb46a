#include "remote/windows/menuhooks.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "lib_base/variant.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/popupmenu.h"
#include "remote/windows/rmtmenu.h"
#include "remote/windows/twindow.h"
#include "remote/session/terminal_hook.h"

#include <QAccessible>
#include <QApplication>
#include <QBitmap>

namespace {

QString text8(const tString& text) { return toQString(text); }

// The property is SET_FONT (any case) with a text value.
bool isSetFont(const QString& name, const tVariant& value) {
    return name.compare(QLatin1String("SET_FONT"), Qt::CaseInsensitive) == 0 && value.Type() == 'C';
}

void logShortFont(const char* hook, const QString& value) {
    const QByteArray line =
        QStringLiteral("%1: SET_FONT \"%2\" ignored: family, size, bold and italic expected\n")
            .arg(QLatin1String(hook), value)
            .toLocal8Bit();
    writeLocalLog(line.constData(), true);
}

TObjectHook* objectHookIn(TMessageHook* hook) {
    return hook && hook->isObjectHook() ? static_cast<TObjectHook*>(hook) : nullptr;
}

// The hook of `id` among the descendants of the hook's parent hook.
TObjectHook* findAmongSiblings(TObjectHook* hook, uint16_t id) {
    TObjectHook* parent = hook->objectParentHook();
    return parent ? parent->findObjectHook(id) : nullptr;
}

TObjectHook* findInSession(TObjectHook* hook, uint16_t id) {
    TTerminalMessageHook* session = hook->terminalHook();
    return session ? objectHookIn(session->findObjectHook(id)) : nullptr;
}

}  // namespace

// ---- tree menu ----

TMenuHook::TMenuHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session)
    : TControlHook(id, parent, session) {
    setTakesFocus(false);
}

TRmtMenu* TMenuHook::menu() const { return qobject_cast<TRmtMenu*>(m_widget.data()); }

QWidget* TMenuHook::createWidget() { return new TRmtMenu(containerWidget()); }

void TMenuHook::ExecMessage(TReceiveMessage* message) {
    TRmtMenu* m = menu();
    switch (message->code) {
    case MESSAGE_ZR_MENUADDITEM::Code: {
        auto* item = qobject_cast<TMenuItemHook*>(
            findAmongSiblings(this, static_cast<MESSAGE_ZR_MENUADDITEM*>(message)->itemId));
        if (m && item && item->item()) m->addItem(item->item());
        break;
    }
    case MESSAGE_ZR_MENUINIT::Code: setAlign(3); break;
    case MESSAGE_ZR_MENURESET::Code:
        if (m) {
            m->clearItems();
            m->refresh();
        }
        break;
    case MESSAGE_ZR_MENURESETITEM::Code: {
        TObjectHook* hook = findInSession(this, static_cast<MESSAGE_ZR_MENURESETITEM*>(message)->itemId);
        if (auto* item = qobject_cast<TMenuItemHook*>(hook)) {
            if (m && item->item()) m->removeItem(item->item());
            delete item;
        }
        if (m) m->refresh();
        break;
    }
    case MESSAGE_ZR_MENUPROPEX::Code: {
        auto* p = static_cast<MESSAGE_ZR_MENUPROPEX*>(message);
        if (!m) break;
        m->setColors(protocolColorToQColor(p->secondColor), protocolColorToQColor(p->firstColor));
        m->setStripPictures(text8(p->text1), text8(p->text2), text8(p->text3), text8(p->text4));
        break;
    }
    default: TControlHook::ExecMessage(message); break;
    }
}

void TMenuHook::setBounds(int x, int y, int width, int height, bool flag) {
    if (QWidget* w = m_widget.data(); w && width < TRmtMenu::MinimumWidth) w->setMinimumWidth(width);
    TControlHook::setBounds(x, y, width, height, flag);
}

void TMenuHook::setBitmap(const QString& name) {
    TRmtMenu* m = menu();
    TImageRepository* images = imageRepository();
    QPixmap picture;
    if (!m || !images || !images->loadPixmap(&picture, name) || picture.isNull()) return;
    m->setBackgroundPixmap(picture);
    m->resize(picture.size());
}

bool TMenuHook::setProperty(const QString& name, const tVariant& value) {
    if (!isSetFont(name, value)) return false;
    TRmtMenu* m = menu();
    const QString text = toQString(value.String());
    QFont font = m ? m->font() : QFont();
    if (!menuFontFromValue(text, QLatin1Char(','), [](const QString& s) { return s.toInt() != 0; }, font)) {
        logShortFont("TMenuHook", text);
        return false;
    }
    if (m) m->setFont(font);
    return true;
}

// ---- tree-menu entry ----

TMenuItemHook::TMenuItemHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session)
    : TControlHook(id, parent, session) {
    setTakesFocus(false);
}

TRmtMenuItem* TMenuItemHook::item() const { return qobject_cast<TRmtMenuItem*>(d.object.data()); }

QObject* TMenuItemHook::createObject() { return new TRmtMenuItem(containerWidget()); }

void TMenuItemHook::connectSignals() {
    TControlHook::connectSignals();
    TRmtMenuItem* i = item();
    if (!i) return;
    connect(i, &TRmtMenuItem::selected, this, &TMenuItemHook::updateServerSelected, Qt::UniqueConnection);
    connect(i, &TRmtMenuItem::clicked, this, &TMenuItemHook::onClicked, Qt::UniqueConnection);
}

void TMenuItemHook::ExecMessage(TReceiveMessage* message) {
    TRmtMenuItem* i = item();
    switch (message->code) {
    case MESSAGE_ZR_MENUADDITEM::Code: {
        auto* child = qobject_cast<TMenuItemHook*>(
            findAmongSiblings(this, static_cast<MESSAGE_ZR_MENUADDITEM*>(message)->itemId));
        if (i && child && child->item()) i->addChild(child->item());
        break;
    }
    case MESSAGE_ZR_MENUADDSEPARATOR::Code: break;
    case MESSAGE_ZR_SETACTION::Code:
        if (i) {
            // After connectSignals' onClicked: a click selects the entry before its action runs.
            connect(i, &TRmtMenuItem::clicked, this, &TMenuItemHook::execute_action, Qt::UniqueConnection);
        }
        break;
    case MESSAGE_ZR_MENUITEMPROPEX::Code: {
        auto* p = static_cast<MESSAGE_ZR_MENUITEMPROPEX*>(message);
        if (!i) break;
        i->hoverPicture = text8(p->text);
        i->textColor = protocolColorToQColor(p->secondColor);
        i->hoverTextColor = protocolColorToQColor(p->firstColor);
        i->collapsedPicture = text8(p->text1);
        i->collapsedHighlightPicture = text8(p->text2);
        i->expandedPicture = text8(p->text3);
        i->expandedHighlightPicture = text8(p->text4);
        i->selectedPicture = text8(p->text5);
        i->setImage(text8(p->image), p->imageValue);
        if (TRmtMenu* m = i->menu()) m->update();
        break;
    }
    case MESSAGE_ZR_MENUITEMSETACTIVE::Code: {
        TRmtMenu* m = i ? i->menu() : nullptr;
        if (!m) break;
        if (!i->parentItem()) m->collapseAll();
        i->setCollapsed(false);
        m->refresh();
        break;
    }
    case MESSAGE_ZR_TMISETSELECTED::Code: {
        const bool on = static_cast<MESSAGE_ZR_TMISETSELECTED*>(message)->selected;
        if (!i || on == i->isSelected()) break;
        if (on) i->clearSelection();
        i->setSelected(on);
        break;
    }
    default: TControlHook::ExecMessage(message); break;
    }
}

void TMenuItemHook::setEnabled(bool on) {
    if (TRmtMenuItem* i = item()) i->setItemEnabled(on);
}

void TMenuItemHook::setText(const QString& text) {
    if (TRmtMenuItem* i = item()) i->setText(text);
}

void TMenuItemHook::setAccessibleName(const QString& name) {
    if (TRmtMenuItem* i = item()) i->accessibleName = name;
}

void TMenuItemHook::setBitmap(const QString& name) {
    if (TRmtMenuItem* i = item()) {
        i->setObjectName(name);
        if (TRmtMenu* m = i->menu()) m->update();
    }
}

void TMenuItemHook::execute_action() {
    if (TObjectHook* parent = objectParentHook()) parent->executeAction(objectId());
}

void TMenuItemHook::onClicked() {
    TRmtMenuItem* i = item();
    if (!i || i->isSelected()) return;
    i->clearSelection();
    i->setSelected(true);
}

void TMenuItemHook::updateServerSelected(bool on) {
    auto* m = new MESSAGE_ZR_TMISRVSETSELECTED(objectId());
    m->checked = on;
    SendMessage(m);
}

// ---- menu bar ----

TMenubarHook::TMenubarHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session)
    : TControlHook(id, parent, session) {
    setTakesFocus(false);
}

TMenuBar* TMenubarHook::bar() const { return qobject_cast<TMenuBar*>(m_widget.data()); }

QWidget* TMenubarHook::createWidget() {
    QWidget* owner = containerWidget();
    auto* bar = new TMenuBar(owner);
    TApplication* app = application();
    if (auto* window = qobject_cast<TWindow*>(owner); window && (!app || app->mainWindow() == window))
        window->setMenuBar(bar);
    return bar;
}

void TMenubarHook::ExecMessage(TReceiveMessage* message) {
    TMenuBar* b = bar();
    switch (message->code) {
    case MESSAGE_ZR_MENURESET::Code:
        if (!b) break;
        m_menus = 0;
        b->clear();
        b->update();
        QCoreApplication::processEvents();
        break;
    case MESSAGE_ZR_MENUBARADDITEM::Code: {
        auto* m = static_cast<MESSAGE_ZR_MENUBARADDITEM*>(message);
        if (!b || (m->menuId != 0 && !m->rename)) break;
        if (m_menus >= MaxMenus) {
            if (!m_menusRefused) lfbounds::logRefused("TMenubarHook", "ZR_MENUBARADDITEM beyond 100 menus");
            m_menusRefused = true;
            break;
        }
        const QString text = text8(m->caption);
        if (m->menuId == 0) {
            b->addMenu(text);
            ++m_menus;
        } else if (m->rename) {
            TObjectHook* hook = findAmongSiblings(this, m->menuId);
            auto* menu = qobject_cast<TMenu*>(hook ? hook->widget() : nullptr);
            if (menu && lfbounds::isSameOrBelow(b, menu)) {
                lfbounds::logRefused("TMenubarHook", "ZR_MENUBARADDITEM of a menu holding the bar");
            } else if (menu) {
                // The bar becomes the menu's parent, so that the menu's accessible parent is the bar.
                menu->setParent(b, menu->windowFlags());
                b->addMenu(menu)->setText(text);
                ++m_menus;
            }
        }
        break;
    }
    case MESSAGE_ZR_MENUSETDEFUP::Code:
        if (!b) break;
        b->setDefaultUp(static_cast<MESSAGE_ZR_MENUSETDEFUP*>(message)->up);
        QCoreApplication::processEvents();
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

// ---- popup menu ----

TMenuPopupHook::TMenuPopupHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session)
    : TControlHook(id, parent, session) {
    setTakesFocus(false);
}

TMenu* TMenuPopupHook::popup() const { return qobject_cast<TMenu*>(m_widget.data()); }

QWidget* TMenuPopupHook::createWidget() { return new TMenu(containerWidget()); }

void TMenuPopupHook::addItem(uint16_t id) {
    TMenu* menu = popup();
    TMenuPopupItemHook* entry = TMenuPopupItemHook::entryHook(this, id);
    if (!menu || !entry || menu->full()) return;
    if (TMenu* sub = entry->submenu()) {
        if (lfbounds::isSameOrBelow(menu, sub)) {
            lfbounds::logRefused("TMenuPopupHook", "ZR_MENUADDITEM of a submenu holding this menu");
            return;
        }
        sub->setParent(menu, sub->windowFlags());
        menu->addMenu(sub);
        return;
    }
    TMenuItem* action = entry->action();
    if (!action) return;
    if (action->text() == QLatin1String("-")) menu->addSeparator();
    else menu->addItemAction(action);
}

void TMenuPopupHook::ExecMessage(TReceiveMessage* message) {
    TMenu* menu = popup();
    switch (message->code) {
    case MESSAGE_ZR_MENUADDITEM::Code: addItem(static_cast<MESSAGE_ZR_MENUADDITEM*>(message)->itemId); break;
    case MESSAGE_ZR_MENURESET::Code:
        if (menu) menu->clear();
        break;
    case MESSAGE_ZR_MENURESETITEM::Code: {
        TMenuPopupItemHook* entry =
            TMenuPopupItemHook::entryHook(findInSession(this, static_cast<MESSAGE_ZR_MENURESETITEM*>(message)->itemId));
        if (!entry) break;
        if (menu && entry->action()) menu->removeAction(entry->action());
        if (menu && entry->submenu()) menu->removeAction(entry->submenu()->menuAction());
        delete entry;
        break;
    }
    case MESSAGE_ZR_POPUPMENUACTIVATE::Code: {
        auto* m = static_cast<MESSAGE_ZR_POPUPMENUACTIVATE*>(message);
        if (!menu) break;
        QPoint at(m->x, m->y);
        TObjectHook* origin = findInSession(this, m->controlId);
        if (QWidget* w = origin ? origin->widget() : nullptr) at = w->mapToGlobal(at);
        // The server's wait on this message ends only when the menu has closed: the answer goes
        // out after this handler returns.
        menu->exec(at);
        break;
    }
    default: TControlHook::ExecMessage(message); break;
    }
}

// ---- popup-menu entry ----

TMenuPopupItemHook::TMenuPopupItemHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session)
    : TControlHook(id, parent, session) {
    setTakesFocus(false);
}

TMenuPopupItemHook::~TMenuPopupItemHook() {
    // Without an owner menu (or the container's widget) nothing else would ever free it.
    if (TMenu* sub = m_submenu.data()) postToApplication(new TDeleteMeLaterEvent(sub));
}

TMenuItem* TMenuPopupItemHook::action() const { return m_action.data(); }

TMenu* TMenuPopupItemHook::submenu() const { return m_submenu.data(); }

TMenuPopupItemHook* TMenuPopupItemHook::entryHook(TMessageHook* hook) {
    auto* entry = qobject_cast<TMenuPopupItemHook*>(objectHookIn(hook));
    return entry && !entry->widget() && (entry->action() || entry->submenu()) ? entry : nullptr;
}

TMenuPopupItemHook* TMenuPopupItemHook::entryHook(TObjectHook* parent, uint16_t id) {
    return entryHook(findAmongSiblings(parent, id));
}

QObject* TMenuPopupItemHook::createObject() {
    QObject* owner = m_container.data();
    m_action = new TMenuItem(owner, objectId());
    return m_action.data();
}

void TMenuPopupItemHook::makeSubmenu() {
    TMenuItem* old = m_action.data();
    if (!old) return;
    TMenu* owner = old->data().menu.data();
    if (owner) owner->removeAction(old);
    // An entry placed again (ZR_SETPARENTWINDOW made it a new action) becomes a submenu anew there.
    if (TMenu* earlier = m_submenu.data()) postToApplication(new TDeleteMeLaterEvent(earlier));
    m_submenu = new TMenu(owner ? static_cast<QWidget*>(owner) : containerWidget());
    QAction* entry = m_submenu->menuAction();
    entry->setText(old->text());
    entry->setEnabled(old->isEnabled());
    if (owner) owner->addMenu(m_submenu);
    if (TApplication* app = application(); app ? app->accessibilityActive() : QAccessible::isActive())
        entry->setObjectName(old->objectName());
    m_action.clear();
    delete old;
}

void TMenuPopupItemHook::ExecMessage(TReceiveMessage* message) {
    switch (message->code) {
    case MESSAGE_ZR_MENUADDITEM::Code: {
        makeSubmenu();
        TMenuPopupItemHook* child = entryHook(this, static_cast<MESSAGE_ZR_MENUADDITEM*>(message)->itemId);
        if (!m_submenu || !child || m_submenu->full()) break;
        if (TMenu* sub = child->submenu()) {
            // The entry itself, or a submenu this one hangs below: Qt's parent walk would never end.
            if (lfbounds::isSameOrBelow(m_submenu, sub)) {
                lfbounds::logRefused("TMenuPopupItemHook", "ZR_MENUADDITEM of this submenu or one holding it");
                break;
            }
            sub->setParent(m_submenu, sub->windowFlags());
            m_submenu->addMenu(sub);
        } else if (TMenuItem* a = child->action()) {
            m_submenu->addItemAction(a);
        }
        break;
    }
    case MESSAGE_ZR_MENUADDSEPARATOR::Code:
        makeSubmenu();
        if (m_submenu && !m_submenu->full()) m_submenu->addSeparator();
        break;
    case MESSAGE_ZR_SETACTION::Code:
        if (TMenuItem* a = m_action.data()) {
            disconnect(a, &TMenuItem::menuItemClick, nullptr, nullptr);
            connect(a, &TMenuItem::menuItemClick, this, &TMenuPopupItemHook::menuItemClicked);
        }
        break;
    case MESSAGE_ZR_MENUCHECKITEM::Code:
        if (TMenuItem* a = m_action.data()) {
            const bool on = static_cast<MESSAGE_ZR_MENUCHECKITEM*>(message)->checked;
            a->data().flags = on ? (a->data().flags | TMenuItemData::Checked) : (a->data().flags & ~TMenuItemData::Checked);
            a->setCheckable(on);
            a->setChecked(on);
        }
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void TMenuPopupItemHook::setEnabled(bool on) {
    if (TMenuItem* a = m_action.data()) {
        a->setEnabled(on);
        a->data().flags = on ? (a->data().flags | TMenuItemData::Enabled) : (a->data().flags & ~TMenuItemData::Enabled);
    } else if (TMenu* sub = m_submenu.data()) {
        sub->menuAction()->setEnabled(on);
    }
}

void TMenuPopupItemHook::setText(const QString& text) {
    if (TMenuItem* a = m_action.data()) {
        a->setText(text);
        a->data().text = text;
    } else if (TMenu* sub = m_submenu.data()) {
        sub->menuAction()->setText(text);
    }
}

void TMenuPopupItemHook::setAccessibleName(const QString& name) {
    if (TMenuItem* a = m_action.data()) a->setObjectName(name);
    else if (TMenu* sub = m_submenu.data()) sub->menuAction()->setObjectName(name);
    else TControlHook::setAccessibleName(name);
}

void TMenuPopupItemHook::setBitmap(const QString& name) {
    TMenuItem* a = m_action.data();
    TImageRepository* images = imageRepository();
    if (!a || !images) return;
    QPixmap picture;
    images->loadThemedPixmap(&picture, name);
    if (!picture.isNull() && !picture.hasAlphaChannel()) picture.setMask(picture.createHeuristicMask());
    a->data().picture = picture;
    if (!picture.isNull() && a->data().menu) {
        a->setIcon(QIcon(picture));
        a->setText(a->data().text.isEmpty() ? a->text() : a->data().text);
    }
}

bool TMenuPopupItemHook::setProperty(const QString& name, const tVariant& value) {
    if (!isSetFont(name, value)) return false;
    const QString text = toQString(value.String());
    TMenuItem* a = m_action.data();
    QFont font = a ? a->font() : QFont();
    if (!menuFontFromValue(text, QLatin1Char(';'), [](const QString& s) { return s.toInt() == 1; }, font)) {
        logShortFont("TMenuPopupItemHook", text);
        return false;
    }
    if (a) a->setFont(font);
    return true;
}

void TMenuPopupItemHook::menuItemClicked() {
    if (TObjectHook* parent = objectParentHook()) parent->executeAction(objectId());
}
