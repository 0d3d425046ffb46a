#include "remote/controls/treehook.h"

#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>

namespace {
// The records of a message's list, its texts made as the tree reads them (a list past the tree's
// bound of nodes is not read further).
TCustomTree::RecordReader records(const tStringList& list) {
    return [at = list.begin(), left = list.Count()](TCustomTree::Record& r) mutable {
        if (left < 6) return false;
        for (QString& text : r) {
            text = toQString(*at);
            ++at;
        }
        left -= 6;
        return true;
    };
}
} // namespace

TTreeHook::TTreeHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TTree* TTreeHook::tree() const {
    return qobject_cast<TTree*>(m_widget.data());
}

QWidget* TTreeHook::createWidget() {
    return new TTree(containerWidget());
}

bool TTreeHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType)
        if (TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message();
            m && m->code == MESSAGE_ZR_VALID::Code)
            if (TTree* t = tree()) t->validationAnswer(static_cast<MESSAGE_ZR_VALID*>(m)->accepted);
    return TControlHook::event(e);
}

void TTreeHook::connectSignals() {
    TControlHook::connectSignals();
    TTree* t = tree();
    if (!t) return;
    connect(t, &TCustomTree::expandingNode, this, &TTreeHook::execOnExpandingNode, Qt::UniqueConnection);
    connect(t, &TCustomTree::onFocusExit, this, &TTreeHook::exedOnFocusExit, Qt::UniqueConnection);
    connect(t, &TCustomTree::validNode, this, &TTreeHook::execOnValidNode, Qt::UniqueConnection);
    connect(t, &TCustomTree::changedNode, this, &TTreeHook::execOnChangedNode, Qt::UniqueConnection);
    connect(t, &TCustomTree::changedCaption, this, &TTreeHook::execOnChangedCaption, Qt::UniqueConnection);
    connect(t, &TCustomTree::droppedNode, this, &TTreeHook::execOnDroppedNode, Qt::UniqueConnection);
}

void TTreeHook::ExecMessage(TReceiveMessage* message) {
    TTree* t = tree();
    if (t && message->code != MESSAGE_ZR_TREEADDTREE::Code && message->code != MESSAGE_ZR_TREEADDTREE2::Code)
        t->settleAdds();
    switch (message->code) {
    case MESSAGE_ZR_TREEADDTREE::Code:
        if (t) t->addParentRecords(records(static_cast<MESSAGE_ZR_TREEADDTREE*>(message)->nodes));
        break;
    case MESSAGE_ZR_TREEADDTREE2::Code:
        if (t) t->addOutlineRecords(records(static_cast<MESSAGE_ZR_TREEADDTREE2*>(message)->nodes));
        break;
    case MESSAGE_ZR_TREEHASSRVCHANGE::Code:
        if (t) t->setServerChange(static_cast<MESSAGE_ZR_TREEHASSRVCHANGE*>(message)->wantsChange);
        break;
    case MESSAGE_ZR_TREEBEGINUPD::Code:
        if (t) t->setUpdating(true);
        break;
    case MESSAGE_ZR_TREEENDUPD::Code:
        if (t) t->setUpdating(false);
        break;
    case MESSAGE_ZR_TREESETSCROLL::Code: {
        auto* m = static_cast<MESSAGE_ZR_TREESETSCROLL*>(message);
        const Qt::ScrollBarPolicy policy = m->visible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        if (t && m->bar == 1)
            t->setHorizontalScrollBarPolicy(policy);
        else if (t && m->bar == 2)
            t->setVerticalScrollBarPolicy(policy);
        break;
    }
    case MESSAGE_ZR_TTREESETFLAGS::Code:
        if (t) t->setNodeFlags(static_cast<MESSAGE_ZR_TTREESETFLAGS*>(message)->treeFlags);
        break;
    case MESSAGE_ZR_TTREESETCOLUMNS::Code:
        if (t) t->setColumns(toQString(static_cast<MESSAGE_ZR_TTREESETCOLUMNS*>(message)->columns));
        break;
    case MESSAGE_ZR_TREECHANGEBMP::Code: {
        auto* m = static_cast<MESSAGE_ZR_TREECHANGEBMP*>(message);
        if (t) t->setNodeImages(toQString(m->key), toQString(m->imageName), toQString(m->imageName2));
        break;
    }
    case MESSAGE_ZR_TREEDELETECURRENTNODE::Code:
        if (t)
            static_cast<MESSAGE_ZR_TREEDELETECURRENTNODE*>(message)->text =
                fromQString(t->deleteCurrentNode());
        break;
    case MESSAGE_ZR_TREEGETNIVEL::Code: {
        const TTreeNode* n = t ? t->node(t->currentItem()) : nullptr;
        static_cast<MESSAGE_ZR_TREEGETNIVEL*>(message)->level = n ? n->depth() : 1;
        break;
    }
    case MESSAGE_ZR_TREEGETNODECOUNT::Code:
        static_cast<MESSAGE_ZR_TREEGETNODECOUNT*>(message)->nodeCount = t ? t->treeState().nodeCount : 0;
        break;
    case MESSAGE_ZR_TREEGETPROMPT::Code:
        if (t) static_cast<MESSAGE_ZR_TREEGETPROMPT*>(message)->prompt = fromQString(t->currentPrompt());
        break;
    case MESSAGE_ZR_TREEGOTONODE::Code:
        if (t) t->goToNode(toQString(static_cast<MESSAGE_ZR_TREEGOTONODE*>(message)->key));
        break;
    case MESSAGE_ZR_TREERESET::Code:
        if (t) {
            t->clear();
            t->viewport()->update();
        }
        break;
    case MESSAGE_ZR_TREECHANGEPROMPT::Code: {
        auto* m = static_cast<MESSAGE_ZR_TREECHANGEPROMPT*>(message);
        if (t) t->setNodeCaption(toQString(m->key), toQString(m->prompt));
        break;
    }
    case MESSAGE_ZR_TREECOLLAPSE::Code:
        if (t) t->collapseCurrent();
        break;
    default:
        TControlHook::ExecMessage(message);
        break;
    }
}

// ---- the tree's events ----

namespace {
// The wait cursor while a message of the user's is built and sent.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

void TTreeHook::execOnExpandingNode(const QString& id) {
    WaitCursor wait;
    auto* m = new MESSAGE_ZR_TREEUPDATENODE(objectId());
    m->nodeId = fromQString(id);
    SendMessage(m);
}

void TTreeHook::exedOnFocusExit() {
    TTree* t = tree();
    if (!t || t->topLevelItemCount() == 0) return;
    auto* m = new MESSAGE_ZR_TREEGETCURRENTNODEID(objectId());
    m->nodeId = fromQString(t->currentNodeId());
    SendMessage(m);
}

void TTreeHook::execOnValidNode(zrcpchar current, zrcpchar selected) {
    WaitCursor wait;
    auto* m = new MESSAGE_ZR_VALID(objectId());
    m->fromNode = fromQString(QString::fromUtf8(current));
    m->toNode = fromQString(QString::fromUtf8(selected));
    SendMessage(m);
}

void TTreeHook::execOnChangedNode() {
    WaitCursor wait;
    SendMessage(new MESSAGE_ZR_TREECHANGED(objectId()));
}

void TTreeHook::execOnChangedCaption(const QString& id, int column, const QString& text) {
    auto* m = new MESSAGE_ZR_TTREECAPCHANG(objectId());
    m->nodeId = fromQString(id);
    m->column = column;
    m->caption = fromQString(text);
    SendMessage(m);
}

void TTreeHook::execOnDroppedNode(const QString& id, const QString& oldParent, const QString& newParent,
                                  int position) {
    WaitCursor wait;
    auto* m = new MESSAGE_ZR_TTREENODEDROP(objectId());
    m->nodeId = fromQString(id);
    m->oldParent = fromQString(oldParent);
    m->newParent = fromQString(newParent);
    m->position = position;
    SendMessage(m);
}

void registerTreeHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETREE::Code, hookCreator<TTreeHook>());
}
