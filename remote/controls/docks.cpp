#include "remote/controls/docks.h"

#include "lib_base/qtext.h"
#include "remote/controls/waitsend.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QCloseEvent>

// ---- the widgets ----

TMainDock::TMainDock(QWidget* parent) : QMainWindow(nullptr) { setParent(parent); }

tWindowDock::tWindowDock(QWidget* parent) : QDockWidget() {
    setParent(parent);
    connect(this, &QDockWidget::topLevelChanged, this, &tWindowDock::_topLevelChanged);
}

void tWindowDock::closeEvent(QCloseEvent* e) {
    emit wnd_end_signal();
    QDockWidget::closeEvent(e);
}

// ---- looking up the parts ----

QWidget* dockPartWidget(TObjectHook* hook, uint16_t id) {
    if (!hook) return nullptr;
    TObjectHook* found = nullptr;
    if (TObjectHook* parent = hook->objectParentHook()) found = parent->findObjectHook(id);
    else if (TTerminalMessageHook* session = hook->terminalHook())
        found = qobject_cast<TObjectHook*>(session->findObjectHook(id));
    QWidget* w = found ? found->widget() : nullptr;
    QWidget* own = hook->widget();
    if (!w || !own || w == own || w->isAncestorOf(own)) return nullptr;
    return w;
}

// ---- the main dock's hook ----

TMainDockHook::TMainDockHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TMainDockHook::createWidget() { return new TMainDock(containerWidget()); }

Qt::DockWidgetArea TMainDockHook::areaOf(int number) {
    switch (number) {
    case 1:
    case 2: return Qt::LeftDockWidgetArea;
    case 3: return Qt::RightDockWidgetArea;
    case 4: return Qt::TopDockWidgetArea;
    case 5: return Qt::BottomDockWidgetArea;
    default: return Qt::NoDockWidgetArea;
    }
}

namespace {

// A former central widget or dock content belongs to its own hook: given back to the parent,
// hidden, never deleted here.
void handBack(QWidget* old, QWidget* parent) {
    if (!old) return;
    old->hide();
    old->setParent(parent);
}

// "a;b" as its two parts, the second trimmed; no second part without a ';'.
std::pair<QString, QString> splitPair(const QString& text) {
    const int at = text.indexOf(QLatin1Char(';'));
    if (at < 0) return {text.trimmed(), QString()};
    return {text.left(at).trimmed(), text.mid(at + 1).trimmed()};
}

} // namespace

void TMainDockHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TMainDock* main = mainDock();
    switch (message->code) {
    case MESSAGE_ZR_TMDOCKSETCENTRAL::Code: {
        QWidget* w = dockPartWidget(this, static_cast<MESSAGE_ZR_TMDOCKSETCENTRAL*>(message)->controlId);
        if (!main || !w || w == main->centralWidget()) break;
        handBack(main->takeCentralWidget(), main->parentWidget());
        main->setCentralWidget(w);
        w->show();
        break;
    }
    case MESSAGE_ZR_TMDOCKADDDOCK::Code: {
        const auto [id, area] = splitPair(toQString(static_cast<MESSAGE_ZR_TMDOCKADDDOCK*>(message)->dockAndArea));
        bool ok = false;
        const int dockId = id.toInt(&ok);
        const Qt::DockWidgetArea where = areaOf(area.toInt());
        auto* dock = ok ? qobject_cast<QDockWidget*>(dockPartWidget(this, uint16_t(dockId))) : nullptr;
        if (!main || !dock || where == Qt::NoDockWidgetArea) break;
        main->addDockWidget(where, dock);
        break;
    }
    case MESSAGE_ZR_TMDOCKTABDOCK::Code: {
        const auto [id1, id2] = splitPair(toQString(static_cast<MESSAGE_ZR_TMDOCKTABDOCK*>(message)->docks));
        bool ok1 = false, ok2 = false;
        const int first = id1.toInt(&ok1), second = id2.toInt(&ok2);
        auto* a = ok1 ? qobject_cast<QDockWidget*>(dockPartWidget(this, uint16_t(first))) : nullptr;
        auto* b = ok2 ? qobject_cast<QDockWidget*>(dockPartWidget(this, uint16_t(second))) : nullptr;
        // The first must already be docked here for the second to join it.
        if (!main || !a || !b || a == b || main->dockWidgetArea(a) == Qt::NoDockWidgetArea) break;
        main->tabifyDockWidget(a, b);
        break;
    }
    case MESSAGE_ZR_TMDOCKSETTABVERTICAL::Code:
        if (main)
            main->setDockOptions(static_cast<MESSAGE_ZR_TMDOCKSETTABVERTICAL*>(message)->vertical
                                     ? main->dockOptions() | QMainWindow::VerticalTabs
                                     : main->dockOptions() & ~QMainWindow::VerticalTabs);
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

// ---- the window dock's hook ----

tWindowDockHook::tWindowDockHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* tWindowDockHook::createWidget() { return new tWindowDock(containerWidget()); }

void tWindowDockHook::connectSignals() {
    TControlHook::connectSignals();
    if (tWindowDock* d = dock()) {
        connect(d, &tWindowDock::wnd_change_signal, this, &tWindowDockHook::wnd_change_slot, Qt::UniqueConnection);
        connect(d, &tWindowDock::wnd_end_signal, this, &tWindowDockHook::wnd_end_slot, Qt::UniqueConnection);
    }
}

void tWindowDockHook::wnd_change_slot(zrboolean floating) {
    auto* m = new MESSAGE_ZR_WNDDOCKCHANGE(objectId());
    m->flag = floating;
    sendWaiting(this, m);
}

void tWindowDockHook::wnd_end_slot() { sendWaiting(this, new MESSAGE_ZR_WNDDOCKEND(objectId())); }

Qt::DockWidgetAreas tWindowDockHook::allowedAreasOf(int number) {
    switch (number) {
    case 1: return Qt::AllDockWidgetAreas;
    case 2: return Qt::LeftDockWidgetArea;
    case 3: return Qt::RightDockWidgetArea;
    case 4: return Qt::TopDockWidgetArea;
    case 5: return Qt::BottomDockWidgetArea;
    default: return Qt::NoDockWidgetArea;
    }
}

QDockWidget::DockWidgetFeatures tWindowDockHook::featuresOf(const QString& text, QDockWidget::DockWidgetFeatures now) {
    static constexpr QDockWidget::DockWidgetFeature order[] = {
        QDockWidget::DockWidgetClosable, QDockWidget::DockWidgetMovable, QDockWidget::DockWidgetFloatable};
    for (int i = 0; i < 3; ++i) {
        const int at = 2 * i;
        if (at >= text.size()) break;
        now.setFlag(order[i], QString(text.at(at)).toInt() != 0);
    }
    return now;
}

void tWindowDockHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    tWindowDock* d = dock();
    switch (message->code) {
    case MESSAGE_ZR_WNDOCKPROP::Code: {
        if (!d) break;
        auto* m = static_cast<MESSAGE_ZR_WNDOCKPROP*>(message);
        d->setWindowTitle(toQString(m->title));
        d->setFloating(m->floating);
        if (const Qt::DockWidgetAreas areas = allowedAreasOf(m->areas); areas != Qt::NoDockWidgetArea)
            d->setAllowedAreas(areas);
        break;
    }
    case MESSAGE_ZR_TWDOCKADD::Code: {
        QWidget* w = dockPartWidget(this, static_cast<MESSAGE_ZR_TWDOCKADD*>(message)->controlId);
        if (!d || !w || w == d->widget()) break;
        handBack(d->widget(), d->parentWidget());
        d->setWidget(w);
        w->show();
        break;
    }
    case MESSAGE_ZR_TWDOCKSETFEATURES::Code:
        if (d) d->setFeatures(featuresOf(toQString(static_cast<MESSAGE_ZR_TWDOCKSETFEATURES*>(message)->features), d->features()));
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

// ---- registration ----

void registerDockHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMAINDOCK::Code, hookCreator<TMainDockHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEWINDOWDOCK::Code, hookCreator<tWindowDockHook>());
}
