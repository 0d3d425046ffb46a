#include "remote/entry/browsehook.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/app/tapplication.h"
#include "remote/entry/vscrollbar.h"
#include "remote/hooks/sessionstate.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"
#include "remote/utils/guiutils.h"
#include "remote/session/terminal_hook.h"

#include <algorithm>

#include <QApplication>

namespace {

QColor colour(uint32_t value) { return TObjectHook::protocolColorToQColor(value); }

}  // namespace

// ---- the browse hook ----

TCBrowseHook::TCBrowseHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

TCBrowseHook::~TCBrowseHook() { m_browse.clear(); }

QWidget* TCBrowseHook::createWidget() {
    auto* b = new TCBrowse(containerWidget());
    m_browse = b;
    return b;
}

void TCBrowseHook::connectSignals() {
    TControlHook::connectSignals();
    TCBrowse* b = m_browse.data();
    if (!b) return;
    connect(b, &TBrowseBase::goTop, this, &TCBrowseHook::onGoTop, Qt::UniqueConnection);
    connect(b, &TBrowseBase::goBottom, this, &TCBrowseHook::onGoBottom, Qt::UniqueConnection);
    connect(b, &TBrowseBase::goLineUp, this, &TCBrowseHook::onGoLineUp, Qt::UniqueConnection);
    connect(b, &TBrowseBase::goLineDown, this, &TCBrowseHook::onGoLineDown, Qt::UniqueConnection);
    connect(b, &TBrowseBase::goPageUp, this, &TCBrowseHook::onGoPageUp, Qt::UniqueConnection);
    connect(b, &TBrowseBase::goPageDown, this, &TCBrowseHook::onGoPageDown, Qt::UniqueConnection);
    connect(b, &TBrowseBase::rowChanged, this, &TCBrowseHook::onRowChanged, Qt::UniqueConnection);
    connect(b, &TBrowseBase::requestEdit, this, &TCBrowseHook::onRequestEdit, Qt::UniqueConnection);
    connect(b, qOverload<int>(&TBrowseBase::headerClicked), this, qOverload<int>(&TCBrowseHook::onHeaderClicked),
            Qt::UniqueConnection);
    connect(b, &TBrowseBase::goToLine, this, &TCBrowseHook::onGotoLine, Qt::UniqueConnection);
    connect(b->cornerLabel(), &TBrowseLabel::clicked, this, qOverload<bool>(&TCBrowseHook::onClickedCorner),
            Qt::UniqueConnection);
}

void TCBrowseHook::setAlign(int mode) {
    TControlHook::setAlign(mode);
    if (TCBrowse* b = m_browse.data(); b && b->viewport()->isVisible()) {
        b->fitRowCount();
        b->adjustColumnWidths(false);
    }
}

void TCBrowseHook::setAccessibleName(const QString& name) {
    TControlHook::setAccessibleName(name);
    if (QWidget* w = widget()) nameChildWidgets(name, w);
}

bool TCBrowseHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType) {
        TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message();
        if (m && m->code == MESSAGE_ZR_TCBROWSEEDIT::Code) m_editPending = false;
    }
    return TControlHook::event(e);
}

void TCBrowseHook::ExecMessage(TReceiveMessage* message) {
    TCBrowse* b = m_browse.data();
    switch (message->code) {
    case MESSAGE_ZR_SETAUTOEDIT::Code:
        if (b) setAutoEdit(static_cast<MESSAGE_ZR_SETAUTOEDIT*>(message)->autoEdit);
        return;
    case MESSAGE_ZR_TCBROWSECLEARCOLUMN::Code:
        if (b) b->clearColumns();
        return;
    case MESSAGE_ZR_TCBROWSECLEARDATA::Code:
        if (b) b->clearData();
        return;
    case MESSAGE_ZR_TCBROWSECOLDRAG::Code:
    case MESSAGE_ZR_TCBROWSELINDRAG::Code: return;
    case MESSAGE_ZR_TCBROWSEENDTEXT::Code:
        if (b) {
            const bool repaintHeader = (m_editPending || m_markClickPending) && b->isFrozen();
            b->endText(static_cast<MESSAGE_ZR_TCBROWSEENDTEXT*>(message)->rowCount, repaintHeader);
            if (repaintHeader) m_markClickPending = false;
        }
        return;
    case MESSAGE_ZR_TCBROWSEGOLEFT::Code:
        if (b) b->selectColumn(b->currentColumn());
        return;
    case MESSAGE_ZR_TCBROWSEGORIGHT::Code:
        if (b) b->selectColumn(b->currentColumn() + 2);
        return;
    case MESSAGE_ZR_TCBROWSEHSCROLL::Code:
        if (b) {
            b->setHorizontalScrollBarPolicy(static_cast<MESSAGE_ZR_TCBROWSEHSCROLL*>(message)->hScroll
                                                ? Qt::ScrollBarAlwaysOn
                                                : Qt::ScrollBarAlwaysOff);
            b->scrollbar()->updateVisibility();
        }
        return;
    case MESSAGE_ZR_TCBROWSELINETEXT::Code:
        if (b) {
            auto* m = static_cast<MESSAGE_ZR_TCBROWSELINETEXT*>(message);
            b->setLineText(m->row, m->texts);
        }
        return;
    case MESSAGE_ZR_TCBROWSESCROLLKIND::Code:
        if (b) {
            b->scrollbar()->setMode(static_cast<MESSAGE_ZR_TCBROWSESCROLLKIND*>(message)->scrollKind);
            b->update();
        }
        return;
    case MESSAGE_ZR_TCBROWSESELECTCOL::Code:
        if (b) b->selectColumn(static_cast<MESSAGE_ZR_TCBROWSESELECTCOL*>(message)->column);
        return;
    case MESSAGE_ZR_TCBROWSESETCOLUMN::Code:
        if (b) {
            auto* m = static_cast<MESSAGE_ZR_TCBROWSESETCOLUMN*>(message);
            b->addColumn(m->column, toQString(m->title),
                         lfbounds::extent(m->width, "TBrowseHook", "ZR_TCBROWSESETCOLUMN width"), m->alignment, m->flag0, m->flag1, colour(m->color1),
                         colour(m->color2), m->flag2, m->flag3);
        }
        return;
    case MESSAGE_ZR_TCBROWSESETFREEZE::Code:
        if (b) b->freezeFirstColumn(static_cast<MESSAGE_ZR_TCBROWSESETFREEZE*>(message)->frozenColumns);
        return;
    case MESSAGE_ZR_TCBROWSESETLINECOLOR::Code:
        if (b) {
            auto* m = static_cast<MESSAGE_ZR_TCBROWSESETLINECOLOR*>(message);
            b->setLineColor(m->row, colour(m->color1), colour(m->color2));
        }
        return;
    case MESSAGE_ZR_TCBROWSESETLINHAS::Code:
        if (b) b->setLinesPerRow(static_cast<MESSAGE_ZR_TCBROWSESETLINHAS*>(message)->rowCount);
        return;
    case MESSAGE_ZR_TCBROWSESETVSCROLL::Code:
        if (b) {
            auto* m = static_cast<MESSAGE_ZR_TCBROWSESETVSCROLL*>(message);
            b->scrollbar()->setPosition(m->value2, m->value1);
            b->update();
        }
        return;
    case MESSAGE_ZR_TCBROWSEVSCROLL::Code:
        if (b) {
            b->scrollbar()->setVisible(static_cast<MESSAGE_ZR_TCBROWSEVSCROLL*>(message)->vScroll);
            b->updateMargins();
        }
        return;
    case MESSAGE_ZR_TCBROWSEGETCAPTIONS::Code:
        if (b) qStringListToTStringList(b->captions(), static_cast<MESSAGE_ZR_TCBROWSEGETCAPTIONS*>(message)->titles);
        return;
    case MESSAGE_ZR_TCBROWSEENDPAINT::Code:
        if (b) b->endPaint();
        return;
    case MESSAGE_ZR_TCBROWSESETADJUSTCOLSIZE::Code:
        if (b) b->setAutoSizeText(static_cast<MESSAGE_ZR_TCBROWSESETADJUSTCOLSIZE*>(message)->adjust);
        return;
    case MESSAGE_ZR_TCBROWSEHASHEADERCLICK::Code:
        if (b) b->setHeaderClicks(static_cast<MESSAGE_ZR_TCBROWSEHASHEADERCLICK*>(message)->wantsHeaderClick);
        return;
    case MESSAGE_ZR_TCBROWSEHASHEADERIMAGE::Code:
        if (b) {
            auto* m = static_cast<MESSAGE_ZR_TCBROWSEHASHEADERIMAGE*>(message);
            b->setHeaderImage(m->column > 0 ? m->column - 1 : -1, toQString(m->image));
        }
        return;
    case MESSAGE_ZR_TCBROWSERESCOLCOUNT::Code:
        if (b) b->resetColumnCount();
        return;
    case MESSAGE_ZR_TCBROWSECLRALTERROW::Code:
        if (b) b->setAlternateColor(colour(uint32_t(static_cast<MESSAGE_ZR_TCBROWSECLRALTERROW*>(message)->color)));
        return;
    case MESSAGE_ZR_TCBROWSEDOSCROLL::Code:
        if (b) {
            auto* m = static_cast<MESSAGE_ZR_TCBROWSEDOSCROLL*>(message);
            b->scrollRows(m->doScroll, m->mode);
        }
        return;
    case MESSAGE_ZR_TCBROWSEGETCELRECT::Code:
        if (b) {
            auto* m = static_cast<MESSAGE_ZR_TCBROWSEGETCELRECT*>(message);
            const QRect r = b->cellRect(m->row, m->column);
            m->left = int16_t(r.left());
            m->top = int16_t(r.top());
            m->right = int16_t(r.right());
            m->bottom = int16_t(r.bottom());
        }
        return;
    case MESSAGE_ZR_TCBROWSEGETCOLPOS::Code:
        if (b) static_cast<MESSAGE_ZR_TCBROWSEGETCOLPOS*>(message)->column = b->currentColumn() + 1;
        return;
    case MESSAGE_ZR_TCBROWSEGETROWCOUNT::Code:
        if (b) static_cast<MESSAGE_ZR_TCBROWSEGETROWCOUNT*>(message)->rowCount = b->visibleRowCount();
        return;
    default: TControlHook::ExecMessage(message); return;
    }
}

int TCBrowseHook::pageSize() const {
    const TCBrowse* b = m_browse.data();
    return b ? b->visibleRowCount() : 0;
}

template <typename M>
void TCBrowseHook::sendPaged() {
    auto* m = new M(objectId());
    m->visibleRows = pageSize();
    SendMessage(m);
}

void TCBrowseHook::onGoTop() { sendPaged<MESSAGE_ZR_TCBROWSETOP>(); }
void TCBrowseHook::onGoBottom() { sendPaged<MESSAGE_ZR_TCBROWSEBOTTOM>(); }
void TCBrowseHook::onGoPageUp() { sendPaged<MESSAGE_ZR_TCBROWSEPAGEUP>(); }
void TCBrowseHook::onGoPageDown() { sendPaged<MESSAGE_ZR_TCBROWSEPAGEDOWN>(); }
void TCBrowseHook::onGoLineUp() { sendPaged<MESSAGE_ZR_TCBROWSELINEUP>(); }
void TCBrowseHook::onGoLineDown() { sendPaged<MESSAGE_ZR_TCBROWSELINEDOWN>(); }

void TCBrowseHook::onGotoLine(int line) {
    auto* m = new MESSAGE_ZR_TCBROWSEGOPOSITION(objectId());
    m->flag = true;
    m->line = line;
    m->visibleRows = pageSize();
    SendMessage(m);
}

void TCBrowseHook::onRowChanged(int line) {
    auto* m = new MESSAGE_ZR_TCBROWSEROWSELECTED(objectId());
    m->row = line;
    SendMessage(m);
}

void TCBrowseHook::onRequestEdit() {
    TCBrowse* b = m_browse.data();
    if (!b || m_editPending) return;
    if (TApplication* app = application(); app && app->focusedWidget() && app->focusedWidget() != b) return;
    m_editPending = true;
    auto* m = new MESSAGE_ZR_TCBROWSEEDIT(objectId());
    const QRect r = b->cellRect(b->currentRow() + 1, b->currentColumn() + 1);
    m->column = b->currentColumn() + 1;
    m->top = r.top();
    m->left = r.left();
    m->bottom = r.bottom();
    m->right = r.right();
    SendMessage(m);
}

void TCBrowseHook::onHeaderClicked(int section) {
    auto* m = new MESSAGE_ZR_TCBROWSEHEADERCLICKED(objectId());
    m->column = section + 1;
    SendMessage(m);
}

void TCBrowseHook::onClickedCorner(bool) { onClickedCorner(); }

void TCBrowseHook::onClickedCorner() {
    SendMessage(new MESSAGE_ZR_BROWSEMARKCLICK(objectId()));
    m_markClickPending = true;
}

// ---- the data-entry browse ----

TGetDadosHook::TGetDadosHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TCBrowseHook(id, parentHook, session) {
    // The F2 walk visits the data-entry browses in the order they were made.
    if (TSessionHookState* state = TSessionHookState::of(terminalHook()))
        state->objectHookList.emplace_back(this);
}

TGetDadosHook::~TGetDadosHook() {
    if (TSessionHookState* state = TSessionHookState::of(terminalHook())) {
        auto& list = state->objectHookList;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const QPointer<TObjectHook>& h) { return h.isNull() || h.data() == this; }),
                   list.end());
    }
}

QWidget* TGetDadosHook::createWidget() {
    auto* g = new TGetDados(containerWidget());
    m_getDados = g;
    m_browse = g;
    return g;
}

void TGetDadosHook::connectSignals() {
    TCBrowseHook::connectSignals();
    TGetDados* g = m_getDados.data();
    if (!g) return;
    connect(g, &TGetDados::editGetDados, this, &TGetDadosHook::execEditGetDados, Qt::UniqueConnection);
    connect(g, &TGetDados::deleteRow, this, &TGetDadosHook::execDeleteRow, Qt::UniqueConnection);
    connect(g, &TGetDados::beforeEdit, this, &TGetDadosHook::execBeforeEdit, Qt::UniqueConnection);
}

void TGetDadosHook::setAutoEdit(bool on) {
    if (TGetDados* g = m_getDados.data()) g->setAutoEdit(on);
}

bool TGetDadosHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType) {
        TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message();
        if (m && m->code == MESSAGE_ZR_GETDADOSEDIT::Code) m_getDadosEditPending = false;
    }
    return TCBrowseHook::event(e);
}

void TGetDadosHook::sendEdit(const QString& text, zrword code) {
    TGetDados* g = m_getDados.data();
    if (!g || m_getDadosEditPending) return;
    m_getDadosEditPending = true;
    auto* m = new MESSAGE_ZR_GETDADOSEDIT(objectId());
    const QRect r = g->cellRect(g->currentRow() + 1, g->currentColumn() + 1);
    m->text = fromQString(text);
    m->value = code;
    m->column = g->currentColumn() + 1;
    m->top = r.top();
    m->left = r.left();
    m->bottom = r.bottom();
    m->right = r.right();
    SendMessage(m);
}

void TGetDadosHook::execEditGetDados(QString text, zrword code) { sendEdit(text, code); }
void TGetDadosHook::execBeforeEdit(zrword key) { sendEdit(QString(), key); }

void TGetDadosHook::execDeleteRow(zrboolean ctrl) {
    auto* m = new MESSAGE_ZR_GETDADDEL(objectId());
    m->deleteFlag = ctrl;
    SendMessage(m);
}

// ---- the selection browse ----

QWidget* TZRSelbrHook::createWidget() {
    auto* s = new TZRSelBr(containerWidget());
    m_browse = s;
    return s;
}

void TZRSelbrHook::connectSignals() {
    TCBrowseHook::connectSignals();
    if (auto* s = qobject_cast<TZRSelBr*>(m_browse.data()))
        connect(s, qOverload<>(&TZRSelBr::headerClicked), this, qOverload<>(&TZRSelbrHook::onHeaderClicked),
                Qt::UniqueConnection);
}

void TZRSelbrHook::onHeaderClicked() { SendMessage(new MESSAGE_ZR_BROWSEMARKCLICK(objectId())); }
