#include "remote/controls/tabs.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/controls/waitsend.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/folder.h"

#include <QTabBar>

#include "lib_base/cformat.h"

TTabs::TTabs(QWidget* parent) : QTabWidget(parent) {
    // The bar lays every tab out again at each tab inserted or renamed: each tab's sizes are
    // measured once and kept, so that an insert costs the same however many tabs the strip holds.
    setTabBar(new TMeasuredTabBar(this));
    setTabPosition(QTabWidget::South);
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
    // The strip shows the parent's background picture when it has one, else white.
    QPalette p = palette();
    const QBrush parentBrush = parent ? parent->palette().brush(QPalette::Window) : QBrush();
    if (!parentBrush.texture().isNull() || !parentBrush.textureImage().isNull()) p.setBrush(QPalette::Window, parentBrush);
    else p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    QPalette bar = tabBar()->palette();
    bar.setColor(QPalette::Window, Qt::white);
    tabBar()->setPalette(bar);
    tabBar()->setAutoFillBackground(true);
    connect(this, &QTabWidget::currentChanged, this, &TTabs::execCurrentChanged);
}

void TTabs::execCurrentChanged(int index) {
    if (!m_updating && index >= 0) emit changed(index);
}

void TTabs::clearPages() {
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
}

// Prompts count from 1; a number at or below 0 inserts at the end (as Qt does for any out of range).
// The strip holds MaxPages tabs at most: every tab is laid out again at each tab inserted (5,000
// inserted took 17 s, each costing more than the one before; the kept sizes make the walk short).
bool TTabs::insertPrompt(int n) {
    if (count() >= MaxPages) {
        if (!m_insertRefused) lfbounds::logRefused("TTabs", "tabs beyond 500");
        m_insertRefused = true;
        return false;
    }
    insertTab(n > 0 ? n - 1 : -1, new QWidget, QStringLiteral("-"));
    return true;
}

void TTabs::removePrompt(int n) {
    if (n < 1 || n > count()) return;
    QWidget* page = widget(n - 1);
    removeTab(n - 1);
    delete page;
}

void TTabs::setOption(int n) {
    if (n >= 1 && n <= count()) setCurrentIndex(n - 1);
}

bool TTabs::setPrompt(int n, const QString& text) {
    if (n < 1) return false;
    if (n > MaxPages && n > count()) {
        char line[160];
        cSnprintf(line, sizeof line, "TTabs: page %d refused (at most %d pages)\n", n, MaxPages);
        writeLocalLog(line, true);
        return false;
    }
    while (count() < n) addTab(new QWidget, QStringLiteral("-"));
    if (auto* bar = qobject_cast<TMeasuredTabBar*>(tabBar())) bar->setCaption(n - 1, text);
    else setTabText(n - 1, text);
    return true;
}

TTabHook::TTabHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TTabHook::createWidget() { return new TTabs(containerWidget()); }

void TTabHook::connectSignals() {
    TControlHook::connectSignals();
    if (TTabs* t = tabs()) connect(t, &TTabs::changed, this, &TTabHook::onChanged, Qt::UniqueConnection);
}

void TTabHook::onChanged(zrint index) {
    auto* m = new MESSAGE_ZR_TABCHANGEOPTION(objectId());
    m->tab = index + 1;
    sendWaiting(this, m);
}

namespace {

// The strip is updating while the hook changes it: nothing it does goes back to the server.
struct Updating {
    TTabs* tabs;
    bool was;
    explicit Updating(TTabs* t) : tabs(t), was(t->isUpdating()) { t->setUpdating(true); }
    ~Updating() { tabs->setUpdating(was); }
};

} // namespace

void TTabHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TTabs* t = tabs();
    switch (message->code) {
    case MESSAGE_ZR_TABCLEAR::Code:
    case MESSAGE_ZR_TABINSERTPROMPT::Code:
    case MESSAGE_ZR_TABREMOVEPROMPT::Code:
    case MESSAGE_ZR_TABSETOPTION::Code:
    case MESSAGE_ZR_TABSETPROMPT::Code: break;
    default: TControlHook::ExecMessage(message); return;
    }
    if (!t) return;
    Updating guard(t);
    switch (message->code) {
    case MESSAGE_ZR_TABCLEAR::Code: t->clearPages(); break;
    case MESSAGE_ZR_TABINSERTPROMPT::Code: t->insertPrompt(static_cast<MESSAGE_ZR_TABINSERTPROMPT*>(message)->position); break;
    case MESSAGE_ZR_TABREMOVEPROMPT::Code: t->removePrompt(static_cast<MESSAGE_ZR_TABREMOVEPROMPT*>(message)->tab); break;
    case MESSAGE_ZR_TABSETOPTION::Code: t->setOption(static_cast<MESSAGE_ZR_TABSETOPTION*>(message)->tab); break;
    case MESSAGE_ZR_TABSETPROMPT::Code: {
        auto* m = static_cast<MESSAGE_ZR_TABSETPROMPT*>(message);
        // Every tab's caption is laid out again at each change of the strip: one of a megabyte
        // made every later change of page take most of a second.
        QString caption = toQString(m->caption);
        if (caption.size() > lfbounds::kMaxCaptionChars) {
            lfbounds::logBounded("TTabHook", "ZR_TABSETPROMPT caption length", caption.size(),
                                 lfbounds::kMaxCaptionChars);
            caption.truncate(lfbounds::kMaxCaptionChars);
        }
        t->setPrompt(m->tab, caption);
        break;
    }
    default: break;
    }
}

void registerTabHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETAB::Code, hookCreator<TTabHook>());
}
