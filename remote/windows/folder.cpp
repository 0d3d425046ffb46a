#include "remote/windows/folder.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLayout>
#include <QMetaMethod>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>

namespace {

void whiteBackground(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), Qt::white);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

TFolderTab::TFolderTab(QWidget* parent) : TMeasuredTabBar(parent) {
    setFocusPolicy(Qt::NoFocus);
    whiteBackground(this);
    setMaximumHeight(23);
}

TMeasuredTabBar::TMeasuredTabBar(QWidget* parent) : QTabBar(parent) {}

// The bar lays every tab out again, asking each tab's sizes, at every tab added, renamed or made
// current (and looks for the tab under the pointer at each one added, which lays them out too):
// measured by the style at each of those, a server adding pages paid for every page before each
// one (8,000 pages took 74 s). A tab's sizes are measured once and kept until its caption, the font
// or the style changes; the layout itself is then a short walk over kept sizes.
// (The walk asks two sizes of every tab at each insert: a kept one is read without further calls.)
QSize TMeasuredTabBar::tabSizeHint(int index) const {
    if (size_t(index) < m_sizes.size())
        if (const QSize kept = m_sizes.data()[index]; kept.isValid()) return kept;
    return hint(m_sizes, index, [&] { return QTabBar::tabSizeHint(index); });
}

QSize TMeasuredTabBar::minimumTabSizeHint(int index) const {
    if (size_t(index) < m_minimumSizes.size())
        if (const QSize kept = m_minimumSizes.data()[index]; kept.isValid()) return kept;
    return hint(m_minimumSizes, index, [&] { return QTabBar::minimumTabSizeHint(index); });
}

template <typename Measure>
QSize TMeasuredTabBar::hint(std::vector<QSize>& kept, int index, Measure measure) const {
    if (index < 0 || size_t(index) >= kept.size()) return measure();
    QSize& size = kept[size_t(index)];
    if (!size.isValid()) size = measure();
    return size;
}

void TMeasuredTabBar::setCaption(int index, const QString& text) {
    forget(index);
    setTabText(index, text);
}

void TMeasuredTabBar::forget(int index) {
    for (std::vector<QSize>* kept : {&m_sizes, &m_minimumSizes})
        if (index >= 0 && size_t(index) < kept->size()) (*kept)[size_t(index)] = QSize();
}

void TMeasuredTabBar::tabInserted(int index) {
    for (std::vector<QSize>* kept : {&m_sizes, &m_minimumSizes})
        kept->insert(kept->begin() + std::clamp<ptrdiff_t>(index, 0, ptrdiff_t(kept->size())), QSize());
    QTabBar::tabInserted(index);
}

void TMeasuredTabBar::tabRemoved(int index) {
    for (std::vector<QSize>* kept : {&m_sizes, &m_minimumSizes})
        if (index >= 0 && size_t(index) < kept->size()) kept->erase(kept->begin() + index);
    QTabBar::tabRemoved(index);
}

void TMeasuredTabBar::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        for (std::vector<QSize>* kept : {&m_sizes, &m_minimumSizes}) std::fill(kept->begin(), kept->end(), QSize());
    QTabBar::changeEvent(e);
}

// ---- the folder ----

TFolder::TFolder(QWidget* parent) : TVBox(parent) {
    setFocusPolicy(Qt::NoFocus);
    m_tabBar = new TFolderTab(this);
    const QBrush parentBrush = parent ? parent->palette().brush(QPalette::Window) : QBrush();
    if (!parentBrush.texture().isNull()) {
        // A textured form shows through the tab bar.
        m_tabBar->setAttribute(Qt::WA_NoSystemBackground);
        QPalette p = m_tabBar->palette();
        p.setBrush(QPalette::All, m_tabBar->backgroundRole(), QBrush(parentBrush.texture()));
        m_tabBar->setPalette(p);
    }
    connect(m_tabBar, &QTabBar::currentChanged, this, &TFolder::onSelected);
    m_stack = new QStackedWidget(this);
    m_stack->setFrameStyle(QFrame::StyledPanel);
}

QSize TFolder::pageSize() const { return QSize(width() - 4, height() - m_tabBar->height() - 4); }

bool TFolder::admitsTab() {
    if (m_tabBar->count() < MaxTabs) return true;
    if (!m_tabsRefused) lfbounds::logRefused("TFolder", "tabs beyond 500");
    m_tabsRefused = true;
    return false;
}

int TFolder::tabOf(int stackIndex) const {
    // The tabs hold their pages' stack indexes, in ascending order.
    int low = 0, high = m_tabBar->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (m_tabBar->tabData(middle).toInt() < stackIndex) low = middle + 1;
        else high = middle;
    }
    return low < m_tabBar->count() && m_tabBar->tabData(low).toInt() == stackIndex ? low : -1;
}

int TFolder::insertPage(TFolderPage* page, const QString& caption) {
    const int index = m_stack->addWidget(page);
    if (!admitsTab()) return index;
    const int tab = m_tabBar->addTab(caption);
    relayoutTabBar();
    m_tabBar->setTabData(tab, index);
    return index;
}

void TFolder::setPageCaption(TFolderPage* page, const QString& text) {
    const int tab = tabOf(m_stack->indexOf(page));
    if (tab < 0) return;  // a page without a tab (hidden, or beyond the tabs' bound)
    m_tabBar->setCurrentIndex(tab);
    m_tabBar->setCaption(tab, text);
}

void TFolder::setPageShown(TFolderPage* page, bool shown) {
    const int s = m_stack->indexOf(page);
    if (s < 0) return;
    const unsigned selections = m_selections;
    if (shown) {
        if (!admitsTab()) return;
        int at = 0;
        while (at < m_tabBar->count() && m_tabBar->tabData(at).toInt() < s) ++at;
        at = m_tabBar->insertTab(at, page->windowTitle());
        m_tabBar->setTabData(at, s);
        relayoutTabBar();
    } else {
        for (int i = m_tabBar->count() - 1; i >= 0; --i)
            if (m_tabBar->tabData(i).toInt() == s) m_tabBar->removeTab(i);
    }
    // A tab put in or taken out before the current one moves the current tab without a new
    // selection: the current page stays, only its tab number changed. The pending first
    // selection is not left behind (it would let the user's next change pass unasked).
    if (m_selections == selections) {
        m_current = m_tabBar->currentIndex();
        setBit(FirstSelectionPending, false);
    }
}

void TFolder::relayoutTabBar() {
    // A tab bar given its tabs before it was shown keeps the empty bar's size in the box (no
    // height at all) unless the box asks it again.
    m_tabBar->updateGeometry();
    if (QLayout* box = layout()) box->invalidate();
}

void TFolder::adjustPages() {
    const QSize size = pageSize();
    for (int i = 0; i < m_stack->count(); ++i) m_stack->widget(i)->resize(size);
}

void TFolder::resizeEvent(QResizeEvent* event) {
    TVBox::resizeEvent(event);
    adjustPages();
}

void TFolder::onSelected(int index) {
    ++m_selections;
    if (m_flags & FirstSelectionPending) {
        QCoreApplication::postEvent(this, new TFolderEvent(index + 1));
        setBit(FirstSelectionPending, false);
    } else if (m_asking && !(m_flags & ProgramSelection) && m_current >= 0) {
        // The user picked a tab while the server's answer on the last one is out (a click held
        // back during the wait and replayed inside a request of the server's). Asked for now, it
        // would go inside that request and be answered before the first: the answers would then
        // come in the wrong order. It is asked for once the answer has come.
        m_movedOn = true;
    } else if (index != m_current) {
        if ((m_flags & ProgramSelection) || m_current < 0) QCoreApplication::postEvent(this, new TFolderEvent(index + 1));
        else ask(index + 1);
    }
}

void TFolder::ask(int number) {
    // Only a question someone carries to the server (the hook) has an answer to wait for.
    if (isSignalConnected(QMetaMethod::fromSignal(&TFolder::changeFolder))) m_asking = number;
    emit changeFolder(number);
}

void TFolder::applyChange(int number, bool consent) {
    const bool movedOn = m_movedOn;
    m_asking = 0;
    m_movedOn = false;
    // The page the answer leaves current (the switch to a consented one is still on its way).
    const int settled = consent ? number - 1 : m_current;
    if (consent) QCoreApplication::postEvent(this, new TFolderEvent(number));
    const int picked = m_tabBar->currentIndex();
    // A tab the user picked meanwhile, other than the one the answer settled, is asked for in its
    // turn (the tab bar already shows it); refused with no such pick, the tab bar goes back.
    if (movedOn && picked >= 0 && picked != settled && (consent || picked != number - 1)) {
        ask(picked + 1);
        return;
    }
    if (consent) return;
    setBit(ProgramSelection, true);
    m_tabBar->setCurrentIndex(m_current);
    setBit(ProgramSelection, false);
}

void TFolder::selectByProgram(int number) {
    setBit(ProgramSelection, true);
    // Pages count from 1; a number at or below 0 names none (and INT_MIN - 1 would overflow).
    const int index = number > 0 ? number - 1 : -1;
    if (index == m_tabBar->currentIndex()) setBit(FirstSelectionPending, false);
    m_tabBar->setCurrentIndex(index);
    setBit(ProgramSelection, false);
}

void TFolder::switchTo(int number) {
    setBit(ProgramSelection, true);
    int shown = 0;
    for (int i = 0; i < m_stack->count(); ++i) {
        auto* page = qobject_cast<TFolderPage*>(m_stack->widget(i));
        if (!page || !page->isShownFlag() || ++shown != number) continue;
        // The focus of the folder's window, before and after the turn: the page that goes may take
        // the focus widget with it, and the window's focus moves on to the new page.
        const QPointer<QWidget> before(window()->focusWidget());
        m_stack->setCurrentWidget(page);
        if (page->isVisible()) {
            QWidget* focus = window()->focusWidget();
            // In a window that is not the active one (the silent-server question is up, and the
            // server's answer turns the page under it) the toolkit moves the focus without a word:
            // the focus leaving the control on the page that went is told as the toolkit tells it in
            // the active window, so that the move is reported from that control.
            if (!window()->isActiveWindow() && before && before != focus) {
                QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
                QCoreApplication::sendEvent(before.data(), &out);
            }
            if (focus) {
                QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
                QCoreApplication::sendEvent(focus, &in);
            }
        }
        break;
    }
    m_current = number > 0 ? number - 1 : -1;
    setBit(ProgramSelection, false);
}

bool TFolder::event(QEvent* event) {
    if (event->type() == TFolderEvent::kType) {
        switchTo(static_cast<TFolderEvent*>(event)->number());
        return true;
    }
    return TVBox::event(event);
}

// ---- the page ----

TFolderPage::TFolderPage(TFolder* folder) : QFrame(folder), m_folder(folder) {
    setFocusPolicy(Qt::NoFocus);
    whiteBackground(this);
}

void TFolderPage::fitToFolder() {
    if (TFolder* f = m_folder.data()) resize(f->pageSize());
}

void TFolderPage::setVisible(bool visible) {
    if (visible)
        if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget()); stack && stack->currentWidget() != this) return;
    QFrame::setVisible(visible);
}

void TFolderPage::setCaption(const QString& text) {
    setWindowTitle(text);
    if (TFolder* f = m_folder.data()) f->setPageCaption(this, text);
}

void TFolderPage::setEnabled(bool on) {
    TFolder* f = m_folder.data();
    if (f && f->pageStack()->indexOf(this) >= 0) {
        QTabBar* bar = f->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabData(i).toInt() == m_stackIndex) bar->setTabEnabled(i, on);
    }
    QFrame::setEnabled(on);
}

void TFolderPage::show() {
    setVisible(true);
    if (isVisible() && layout()) layout()->activate();
}

void TFolderPage::customSetVisible(bool visible) {
    if (visible == m_shown) return;
    setVisible(visible);
    if (TFolder* f = m_folder.data()) f->setPageShown(this, visible);
    m_shown = visible;
}

// ---- the hooks ----

TFolderHook::TFolderHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TFolder* TFolderHook::folder() const { return qobject_cast<TFolder*>(m_widget.data()); }

QWidget* TFolderHook::createWidget() {
    auto* f = new TFolder(containerWidget());
    f->tabBar()->installEventFilter(this);
    return f;
}

void TFolderHook::connectSignals() {
    TControlHook::connectSignals();
    if (TFolder* f = folder()) connect(f, &TFolder::changeFolder, this, &TFolderHook::doChangeFolder, Qt::UniqueConnection);
}

void TFolderHook::doChangeFolder(int number) {
    flushFocusedValue();
    auto* m = new MESSAGE_ZR_FOLDERCHANGE(objectId());
    m->page = number;
    SendMessage(m);
}

bool TFolderHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType) {
        TSendMessage* sent = static_cast<TSendMessageReturnEvent*>(e)->message();
        if (sent && sent->code == MESSAGE_ZR_FOLDERCHANGE::Code)
            if (TFolder* f = folder()) {
                auto* m = static_cast<MESSAGE_ZR_FOLDERCHANGE*>(sent);
                f->applyChange(m->page, m->result);
            }
    }
    return TControlHook::event(e);
}

void TFolderHook::ExecMessage(TReceiveMessage* message) {
    if (message->code == MESSAGE_ZR_SETFOLDEROPTION::Code) {
        if (TFolder* f = folder()) f->selectByProgram(static_cast<MESSAGE_ZR_SETFOLDEROPTION*>(message)->page);
        return;
    }
    TControlHook::ExecMessage(message);
}

TFolderPageHook::TFolderPageHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TFolderPage* TFolderPageHook::page() const { return qobject_cast<TFolderPage*>(m_widget.data()); }

QWidget* TFolderPageHook::createWidget() {
    auto* folder = qobject_cast<TFolder*>(containerWidget());
    if (!folder) throw TRemoteException(brandedText("ERR0031: Invalid TFolderPage parent.").c_str(), "..\\remote\\tfolder", 200);
    auto* p = new TFolderPage(folder);
    p->setStackIndex(folder->insertPage(p, QString()));
    p->setShownFlag(true);
    p->fitToFolder();
    p->show();
    return p;
}

void TFolderPageHook::setText(const QString& text) {
    if (TFolderPage* p = page()) p->setCaption(text);
}

void TFolderPageHook::setEnabled(bool on) {
    if (TFolderPage* p = page()) p->setEnabled(on);
}

void TFolderPageHook::ExecMessage(TReceiveMessage* message) {
    if (message->code == MESSAGE_ZR_TFOLDERPAGEVISIBLE::Code) {
        TFolderPage* p = page();
        if (!p) return;
        if (TFolder* f = p->folder()) f->setFirstSelectionPending();
        p->customSetVisible(static_cast<MESSAGE_ZR_TFOLDERPAGEVISIBLE*>(message)->visible);
        return;
    }
    TControlHook::ExecMessage(message);
}
