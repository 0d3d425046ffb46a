#include "remote/controls/ttree.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/buildvariant.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "remote/app/imagerepository.h"
#include "remote/messages/message_hook.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <string>

namespace {
// Sets a flag of the tree's state for the length of a scope, also when the scope throws.
class FlagScope {
public:
    FlagScope(uint8_t& flags, uint8_t flag) : m_flags(flags), m_flag(flag) { m_flags |= m_flag; }
    ~FlagScope() { m_flags &= ~m_flag; }

private:
    uint8_t& m_flags;
    uint8_t m_flag;
};

// A list of the server's nodes as one add of a held run: the layout it posts waits for the
// settling, also when the list ends in an error.
class HeldAdd {
public:
    explicit HeldAdd(TViewHold& hold) : m_hold(hold) { m_hold.noteAdd(); }
    ~HeldAdd() { m_hold.keepPosted(); }

private:
    TViewHold& m_hold;
};
} // namespace

// ---- nodes ----

TTreeNode::TTreeNode(TCustomTree* tree, TTreeNode* parent, const QString& id, const QString& caption,
                     const QString& image, const QString& expandedImage, int outline)
    : QTreeWidgetItem(Type), m_tree(tree), m_id(id), m_image(image), m_expandedImage(expandedImage),
      m_outline(outline), m_depth(parent ? parent->m_depth + 1 : 1) {
    // Texts, icon and flags are set while the item is in no tree yet: every change of an item in a
    // tree makes the view look for the item among the rows it shows, a walk of every row for a node
    // it does not show (a child of a closed node), so each node cost more for every node beside it.
    showCaption(caption);
    updateIcon();
    setFlagsFrom(tree->m_state.newEditable, tree->m_state.newDragDrop);
    if (parent)
        parent->addChild(this);
    else
        tree->addTopLevelItem(this);
    if (!isPlaceholder()) {
        tree->index(this);
        ++tree->m_held;
    }
    tree->fitColumn0();
}

TTreeNode::~TTreeNode() {
    if (!m_tree->m_destroying) {
        if (m_tree->m_state.current == this) m_tree->m_state.current = nullptr;
        if (m_tree->m_state.pending == this) m_tree->m_state.pending = nullptr;
        if (m_tree->m_state.next == this) m_tree->m_state.next = nullptr;
        if (!isPlaceholder()) {
            m_tree->unindex(this);
            --m_tree->m_held;
        }
    }
}

bool TTreeNode::isPlaceholder() const {
    return m_id == QLatin1String(TCustomTree::PlaceholderId);
}

void TTreeNode::setCaption(const QString& caption) {
    showCaption(caption);
    m_tree->fitColumn0();
}

void TTreeNode::showCaption(const QString& caption) {
    const int columns = std::max(1, m_tree->columnCount());
    const QStringList parts = columns < 2 ? QStringList{caption} : caption.split(QLatin1Char(';'));
    m_columns.clear();
    for (int i = 0; i < columns; ++i)
        m_columns << (i < parts.size() ? parts[i].trimmed() : QString());
    for (int i = 0; i < columns; ++i)
        setText(i, m_columns[i]);
}

void TTreeNode::setImages(const QString& image, const QString& expandedImage) {
    m_image = image;
    m_expandedImage = expandedImage;
    updateIcon();
}

void TTreeNode::updateIcon() {
    const QString& name = isExpanded() ? m_expandedImage : m_image;
    if (name.isEmpty()) return;
    QPixmap pixmap;
    if (TImageRepository* images = imageRepository(); images && images->loadPixmap(&pixmap, name))
        setIcon(0, QIcon(pixmap));
}

void TTreeNode::setFlagsFrom(bool editable, bool dragDrop) {
    m_editable = editable;
    m_dragDrop = dragDrop;
    Qt::ItemFlags f = flags();
    f.setFlag(Qt::ItemIsEditable, editable);
    f.setFlag(Qt::ItemIsDragEnabled, dragDrop);
    f.setFlag(Qt::ItemIsDropEnabled, dragDrop);
    // Flags as they were are no change of the model (and no notice to the view).
    if (f != flags()) setFlags(f);
}

// ---- tree ----

TCustomTree::TCustomTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnWidth(0, 200);
    resizeColumnToContents(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TCustomTree::execOnSelectionChanged);
    connect(this, &QTreeView::expanded, this, &TCustomTree::execExpand);
    connect(this, &QTreeView::collapsed, this, &TCustomTree::execCollapsed);
    connect(this, &QTreeWidget::itemChanged, this, &TCustomTree::execItemChanged);
    connect(header(), &QHeaderView::sectionMoved, this, &TCustomTree::execSectionMoved);
    connect(this, &TCustomTree::enterPressed, this, &TCustomTree::onEnterPressed);
    m_hold.watch();
}

TCustomTree::~TCustomTree() {
    // The items go before the index and the state they would update.
    m_destroying = true;
    clear();
}

TTreeNode* TCustomTree::node(QTreeWidgetItem* item) const {
    return item && item->type() == TTreeNode::Type ? static_cast<TTreeNode*>(item) : nullptr;
}

bool TCustomTree::hasRoomForNode() {
    if (m_held < lfbounds::kMaxTreeNodes) return true;
    if (!m_nodesRefused)
        lfbounds::logRefused("TCustomTree", ("nodes beyond " + std::to_string(lfbounds::kMaxTreeNodes)).c_str());
    m_nodesRefused = true;
    return false;
}

void TCustomTree::index(TTreeNode* n) {
    IdNodes& e = m_index[n->id()];
    if (!e.first && e.nodes.empty()) {  // the id's only node, as nearly always
        e.first = n;
        n->m_slot = -1;
        return;
    }
    if (e.nodes.empty()) {
        zrprintf("TTree: a second node with the id %s\n", n->id().toUtf8().constData());
        e.nodes.push_back(e.first);
        e.first->m_slot = 0;
    }
    n->m_slot = int(e.nodes.size());
    e.nodes.push_back(n);
    // A new node is the last child of its parent: the first node of the id stays first unless the
    // new one comes before it, which its place tells at once in the common cases (a top-level node
    // is the last of all; the first is its parent or an earlier sibling).
    if (!e.first) return;
    const QTreeWidgetItem* parent = n->parent();
    if (!parent || parent == e.first || parent == e.first->parent()) return;
    if (precedes(n, e.first)) e.first = n;
}

void TCustomTree::unindex(TTreeNode* n) {
    auto it = m_index.find(n->id());
    if (it == m_index.end()) return;
    std::vector<TTreeNode*>& nodes = it->nodes;
    if (nodes.empty()) {
        if (it->first == n) m_index.erase(it);
        return;
    }
    const int slot = n->m_slot;
    if (slot < 0 || slot >= int(nodes.size()) || nodes[size_t(slot)] != n) return;
    // The last node of the id takes its place: no search among them.
    nodes[size_t(slot)] = nodes.back();
    nodes[size_t(slot)]->m_slot = slot;
    nodes.pop_back();
    n->m_slot = -1;
    if (nodes.size() == 1) {
        it->first = nodes.front();
        it->first->m_slot = -1;
        nodes.clear();
    } else if (it->first == n) {
        it->first = nullptr;
    }
}

bool TCustomTree::precedes(const TTreeNode* a, const TTreeNode* b) const {
    if (a == b) return false;
    // Both at the same depth, then up to the children of one parent, whose rows decide.
    const QTreeWidgetItem* x = a;
    const QTreeWidgetItem* y = b;
    int dx = a->depth(), dy = b->depth();
    for (; dx > dy && x->parent(); --dx) x = x->parent();
    for (; dy > dx && y->parent(); --dy) y = y->parent();
    if (x == y) return x == a;  // one holds the other: the ancestor comes first
    while (x->parent() != y->parent() && x->parent() && y->parent()) {
        x = x->parent();
        y = y->parent();
    }
    // The rows as the item model knows them (it remembers each item's row).
    return indexFromItem(x).row() < indexFromItem(y).row();
}

TTreeNode* TCustomTree::findNode(const QString& id) const {
    auto it = m_index.find(id);
    if (it == m_index.end()) return nullptr;
    if (!it->first) {
        // Several nodes share the id and the first of them came or went: the first in item order
        // among them.
        TTreeNode* first = it->nodes.front();
        for (TTreeNode* n : it->nodes)
            if (precedes(n, first)) first = n;
        it->first = first;
    }
    return it->first;
}

void TCustomTree::fitColumn0() {
    // While nodes are added the column is fitted once at the end of the list.
    if (flag(TTreeState::Adding)) return;
    // While the server's adds are held, once they settle.
    if (m_hold.held()) {
        m_fitHeld = true;
        return;
    }
    // Within a pack of the server's messages, once when the pack is over: a fit lays out every row
    // (and measures those that show), and a server adding one node a message paid for all the nodes
    // before each one.
    if (TMessageHook::batchRunning()) {
        m_fitLater.post(this, [this] {
            if (m_hold.held())
                m_fitHeld = true;
            else
                fitColumnsNow();
        });
        return;
    }
    fitColumnsNow();
}

void TCustomTree::fitColumnsNow() {
    m_fitPending = false;
    for (int i = 1; i < columnCount(); ++i)
        if (columnWidth(i) < sizeHintForColumn(i)) resizeColumnToContents(i);
    if (columnCount() == 1 || columnWidth(0) < sizeHintForColumn(0)) resizeColumnToContents(0);
}

void TCustomTree::removePlaceholder(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        if (TTreeNode* n = node(item->child(i)); n && n->isPlaceholder()) {
            delete n;
            return;
        }
}

void TCustomTree::addPlaceholder(TTreeNode* n) {
    new TTreeNode(this, n, QLatin1String(PlaceholderId), QString(), QString(), QString());
}

void TCustomTree::openAncestors(QTreeWidgetItem* item) {
    QList<QTreeWidgetItem*> closed;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        if (!p->isExpanded() && p->childCount() > 0) closed.prepend(p);
    for (QTreeWidgetItem* p : closed)
        p->setExpanded(true);
}

void TCustomTree::selectFirstOrForget() {
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
    else
        m_state.current = nullptr;
}

void TCustomTree::AddItem(const QString& parentId, const QString& id, const QString& kind,
                          const QString& caption, const QString& image, const QString& expandedImage,
                          bool last) {
    const bool outer = !flag(TTreeState::Adding);
    FlagScope adding(m_state.flags, TTreeState::Adding);
    // A record beyond the tree's bound is refused whole (its parent is not looked up: it may be a
    // node refused before it), and counts in no counter.
    const bool room = hasRoomForNode();
    TTreeNode* parent = nullptr;
    if (room && parentId != QLatin1String(TopLevelId)) {
        parent = findNode(parentId);
        if (!parent)
            throw TRemoteException("ERR0018: Erro na contrução do objeto TDbtree no método AddItem()!",
                                   "ttree", 1);
        if (last) {
            removePlaceholder(parent);
            openAncestors(parent);
            scrollToItem(parent);
            setCurrentItem(parent);
        }
    }
    if (room) {
        auto* n = new TTreeNode(this, parent, id, caption, image, expandedImage);
        ++m_state.nodeCount;
        if (kind.startsWith(QLatin1Char('S'))) {
            addPlaceholder(n);
            if (n->isExpanded()) n->setExpanded(false);
        }
    }
    if (last && selectedItems().isEmpty()) selectFirstOrForget();
    if (outer && last) {
        setFlag(TTreeState::Adding, false);
        fitColumn0();
    }
}

TCustomTree::RecordReader TCustomTree::recordsOf(const QStringList& texts) {
    return [&texts, at = qsizetype(0)](Record& r) mutable {
        if (at + 6 > texts.size()) return false;
        for (QString& text : r) text = texts[at++];
        return true;
    };
}

void TCustomTree::addParentList(const QStringList& t) { addParentRecords(recordsOf(t)); }

void TCustomTree::addParentRecords(const RecordReader& next) {
    const HeldAdd held(m_hold);
    {
        FlagScope adding(m_state.flags, TTreeState::Adding);
        // One record is read ahead: the last record of the list is the one with none after it.
        Record record, ahead;
        for (bool have = next(record); have;) {
            const bool more = next(ahead);
            if (!hasRoomForNode()) {
                // The records from here on are refused whole, and none of them is read further;
                // the last of them would only have selected the first node when none is selected.
                if (selectedItems().isEmpty()) selectFirstOrForget();
                break;
            }
            AddItem(record[0], record[1], record[2], record[3], record[4], record[5], !more);
            std::swap(record, ahead);
            have = more;
        }
    }
    fitColumn0();
}

void TCustomTree::addOutline(const QStringList& t) { addOutlineRecords(recordsOf(t)); }

void TCustomTree::addOutlineRecords(const RecordReader& next) {
    const HeldAdd held(m_hold);
    {
        FlagScope adding(m_state.flags, TTreeState::Adding);
        // The nodes of this outline that a later record may still take as its parent, their
        // outline numbers rising from the bottom: a node made hides every earlier one whose number
        // is not below its own, since it is more recent and as good a parent for any later record.
        // The most recent node below a number is then found by halving, not by a walk back.
        std::vector<TTreeNode*> parents;
        TTreeNode* lastParent = nullptr;
        int previous = -1;
        Record r;
        while (next(r)) {
            // the records beyond the tree's bound are refused (and not read), and counted in no counter
            if (!hasRoomForNode()) break;
            ++m_state.nodeCount;
            const int number = r[0].trimmed().toInt();
            TTreeNode* parent = nullptr;
            if (number == 0) {
                parents.clear();
            } else if (number == previous) {
                parent = lastParent;
            } else {
                auto below = std::lower_bound(parents.begin(), parents.end(), number,
                                              [](const TTreeNode* n, int v) { return n->outline() < v; });
                if (below != parents.begin()) parent = *(below - 1);
            }
            previous = number;
            lastParent = parent;
            if (number != 0 && !parent) continue;
            auto* made = new TTreeNode(this, parent, r[1], r[3], r[4], r[5], number);
            while (!parents.empty() && parents.back()->outline() >= number) parents.pop_back();
            parents.push_back(made);
        }
    }
    fitColumn0();
}

void TCustomTree::goToNode(const QString& id) {
    TTreeNode* n = findNode(id);
    if (!n) return;
    {
        FlagScope goingTo(m_state.flags, TTreeState::GoingTo);
        openAncestors(n);
        scrollToItem(n);
        setCurrentItem(n);
        if (!n->isExpanded() && n->childCount() > 0) n->setExpanded(true);
    }
    if (m_fitPending) {
        m_fitPending = false;
        resizeColumnToContents(0);
    }
}

QString TCustomTree::deleteCurrentNode() {
    TTreeNode* item = node(currentItem());
    if (!item) return QString();
    TTreeNode* parent = item->parentNode();
    if (parent) m_state.deleting = true;
    if (m_state.current == item) m_state.current = nullptr;
    delete item;
    --m_state.nodeCount;
    m_state.deleting = false;
    if (parent) {
        if (parent->childCount() == 0) {
            addPlaceholder(parent);
            emit itemSelectionChanged();
        }
        setCurrentItem(parent);
    } else {
        selectFirstOrForget();
    }
    const TTreeNode* now = node(currentItem());
    return now ? now->id() : QString();
}

QString TCustomTree::currentNodeId() const {
    // While a move waits for the server the selection shows a node the server has not approved
    // (or has refused and the answer has not come yet): what is reported is what it approved.
    return m_state.current ? m_state.current->id() : QString();
}

QString TCustomTree::currentPrompt() {
    TTreeNode* n = node(currentItem());
    if (!n) return QString();
    m_state.prompt = n->caption();
    return m_state.prompt;
}

void TCustomTree::setColumns(const QString& columnsText) {
    m_state.columns = columnsText;
    QStringList labels = columnsText.split(QLatin1Char(';'));
    // Every column is a header section the tree lays out and paints on each pass.
    if (labels.size() > lfbounds::kMaxTreeColumns) {
        lfbounds::logRefused("TCustomTree", "ZR_TTREESETCOLUMNS beyond the columns a tree shows (the rest)");
        labels.resize(lfbounds::kMaxTreeColumns);
    }
    setColumnCount(int(labels.size()));
    setHeaderLabels(labels);
    setHeaderHidden(std::all_of(labels.begin(), labels.end(), [](const QString& l) { return l.isEmpty(); }));
}

void TCustomTree::setNodeFlags(int bits) {
    m_state.newEditable = bits & 1;
    m_state.newDragDrop = bits & 2;
    // The mode alone does not let drags start or drops in: both switches follow it.
    setDragDropMode(m_state.newDragDrop ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    setDragEnabled(m_state.newDragDrop);
    setAcceptDrops(m_state.newDragDrop);
    viewport()->setAcceptDrops(m_state.newDragDrop);
    // Each node's new flags are a change of the model of its own, which the view would answer at
    // once: it looks for the node among the rows it shows (a walk of all of them for a node it does
    // not show) and measures its row again, so that a change over all the nodes cost a walk of the
    // rows per node. The flags change no row's size: the view lays its rows out once, after all of
    // them (until then it takes no notice of each node's change).
    scheduleDelayedItemsLayout();
    for (QTreeWidgetItemIterator i(this); *i; ++i)
        if (TTreeNode* n = node(*i)) n->setFlagsFrom(m_state.newEditable, m_state.newDragDrop);
}

void TCustomTree::setNodeImages(const QString& id, const QString& image, const QString& expandedImage) {
    if (TTreeNode* n = findNode(id)) n->setImages(image, expandedImage);
}

void TCustomTree::setNodeCaption(const QString& id, const QString& caption) {
    if (TTreeNode* n = findNode(id)) n->setCaption(caption);
}

void TCustomTree::collapseCurrent() {
    if (QTreeWidgetItem* i = currentItem(); i && i->isExpanded()) i->setExpanded(false);
}

void TCustomTree::setUpdating(bool on) {
    setFlag(TTreeState::Updating, on);
    if (on) {
        update();
    } else {
        horizontalScrollBar()->update();
        verticalScrollBar()->update();
    }
    viewport()->update();
}

// ---- selection and its approval ----

void TCustomTree::execOnSelectionChanged() {
    if (m_state.deleting) return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (flag(TTreeState::Validating)) {
        TTreeNode* now = selected.isEmpty() ? nullptr : node(selected.first());
        if (flag(TTreeState::GoingTo) || flag(TTreeState::Adding)) {
            // The server moved the selection itself while it decided: its choice stands whatever
            // the answer, and a move the user made before it is void.
            if (now) m_state.current = m_state.pending = now;
            m_state.next = nullptr;
        } else {
            // The user moved on while the answer on the pending node is still out (a click held
            // back during the wait and replayed inside a request of the server's): it is asked
            // about once that answer has come, never dropped.
            m_state.next = now;
        }
        return;
    }
    if (selected.isEmpty()) return;
    setFlag(TTreeState::Validating, true);
    m_state.pending = node(selected.first());
    if (flag(TTreeState::GoingTo)) {
        m_state.current = m_state.pending;
        setFlag(TTreeState::Validating, false);
    } else if (!m_state.current || !m_state.pending || flag(TTreeState::Adding)) {
        m_state.current = m_state.pending;
        if (flag(TTreeState::ServerChange) && !flag(TTreeState::Adding)) emit changedNode();
        setFlag(TTreeState::Validating, false);
    } else {
        askAbout(m_state.pending);
    }
}

void TCustomTree::askAbout(TTreeNode* to) {
    setFlag(TTreeState::Validating, true);
    m_state.pending = to;
    // The texts live until the slots return: the hook copies them into its message.
    const QByteArray from = m_state.current->id().toUtf8(), toId = to->id().toUtf8();
    emit validNode(from.constData(), toId.constData());
}

void TCustomTree::validationAnswer(bool accepted) {
    if (!flag(TTreeState::Validating)) return;
    TTreeNode* next = m_state.next;
    if (accepted) {
        // a pending node deleted meanwhile leaves the approved one as it was
        if (m_state.pending) m_state.current = m_state.pending;
        if (flag(TTreeState::ServerChange) && !flag(TTreeState::Adding)) emit changedNode();
    }
    // A move the user made meanwhile, to a node the answer has not settled, is put to the server
    // in its turn (the selection already shows it). Refused with no such move, the refused node
    // is taken off the screen (while the flag is still set, so that this is no move of the user's).
    TTreeNode* current = m_state.current;
    const bool ask = next && current && next != current && (accepted || next != m_state.pending);
    if (!accepted && !ask && current) setCurrentItem(current);
    m_state.next = nullptr;
    setFlag(TTreeState::Validating, false);
    if (ask) askAbout(next);
}

void TCustomTree::reset() {
    m_state.nodeCount = 0;
    m_state.current = nullptr;
    m_state.pending = nullptr;
    m_state.next = nullptr;
    setFlag(TTreeState::Validating, false);
    QTreeWidget::reset();
}

// ---- opening and closing ----

void TCustomTree::execExpand(const QModelIndex& index) {
    TTreeNode* n = node(itemFromIndex(index));
    // A node without children does not open (the view's expand-all reports every item).
    if (!n || n->childCount() == 0) return;
    // The ancestors a list or a move opens on its way would each become the selected node in turn,
    // each selection measuring the rows above it: the way ends on the node it selects.
    if (!flag(TTreeState::Adding) && !flag(TTreeState::GoingTo)) setCurrentItem(n);
    n->updateIcon();
    removePlaceholder(n);
    emit expandingNode(n->id());
    fitColumn0AfterOpening();
}

void TCustomTree::execCollapsed(const QModelIndex& index) {
    TTreeNode* n = node(itemFromIndex(index));
    if (!n) return;
    n->updateIcon();
    removePlaceholder(n);
    emit expandingNode(n->id());
    fitColumn0AfterOpening();
}

void TCustomTree::fitColumn0AfterOpening() {
    if (columnCount() != 1) return;
    // The ancestors a list or a move opens are many openings in a row: the column is sized once
    // they are all open (at the end of the list, or of the move).
    if (flag(TTreeState::Adding) || flag(TTreeState::GoingTo)) {
        m_fitPending = true;
        return;
    }
    resizeColumnToContents(0);
}

void TCustomTree::showEvent(QShowEvent* event) {
    QTreeWidget::showEvent(event);
    resizeColumnToContents(0);
}

// ---- captions, header, geometry ----

void TCustomTree::execItemChanged(QTreeWidgetItem* item, int column) {
    TTreeNode* n = node(item);
    if (!n || column < 0 || column >= n->m_columns.size()) return;
    const QString text = item->text(column);
    if (text == n->m_columns[column]) return;
    const QString trimmed = text.trimmed();
    n->m_columns[column] = trimmed;
    item->setText(column, trimmed);
    emit changedCaption(n->id(), column + 1, trimmed);
}

void TCustomTree::execSectionMoved(int, int oldVisual, int newVisual) {
    if (oldVisual != 0 && newVisual != 0) return;
    const QSignalBlocker block(header());
    header()->moveSection(newVisual, oldVisual);
}

void TCustomTree::setGeometry(int x, int y, int width, int height) {
    setColumnWidth(0, width - 4);
    QWidget::setGeometry(x, y, width, height);
}

// ---- drag and drop ----

void TCustomTree::dropEvent(QDropEvent* event) {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    TTreeNode* moved = selected.isEmpty() ? nullptr : node(selected.first());
    if (!moved || dragDropMode() == QAbstractItemView::NoDragDrop) {
        event->ignore();
        return;
    }
    const QString oldParent = moved->parentNode() ? moved->parentNode()->id() : QStringLiteral("ROOT");
    // The move is made here rather than by the item model, so that the node object (its id, state
    // and index entry) travels with it; the drag's source must not delete anything afterwards.
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* target = itemAt(at);
    QTreeWidgetItem* newParent = nullptr;
    int row = -1;
    if (target) {
        const QRect r = visualItemRect(target);
        const int margin = std::clamp(int(r.height() / 5.5), 2, 12);
        if (at.y() - r.top() < margin || r.bottom() - at.y() < margin) {
            newParent = target->parent();
            QTreeWidgetItem* p = newParent ? newParent : invisibleRootItem();
            row = p->indexOfChild(target) + (at.y() - r.top() < margin ? 0 : 1);
        } else {
            newParent = target;
        }
    }
    for (QTreeWidgetItem* p = newParent; p; p = p->parent())
        if (p == moved) { // into itself or its own subtree
            event->ignore();
            return;
        }
    QTreeWidgetItem* from = moved->parent() ? moved->parent() : invisibleRootItem();
    QTreeWidgetItem* to = newParent ? newParent : invisibleRootItem();
    const int fromRow = from->indexOfChild(moved);
    if (from == to && row > fromRow) --row;
    {
        const QSignalBlocker block(this);
        from->takeChild(fromRow);
        if (row < 0 || row > to->childCount()) row = to->childCount();
        to->insertChild(row, moved);
    }
    // The order of the nodes changed: the first node of each id shared by several is found again.
    for (IdNodes& e : m_index)
        if (!e.nodes.empty()) e.first = nullptr;
    // Depths of the moved node and its descendants.
    std::vector<TTreeNode*> stack{moved};
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        n->m_depth = n->parentNode() ? n->parentNode()->m_depth + 1 : 1;
        for (int i = 0; i < n->childCount(); ++i)
            if (TTreeNode* c = node(n->child(i))) stack.push_back(c);
    }
    setCurrentItem(moved);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    emit droppedNode(moved->id(), oldParent,
                     moved->parentNode() ? moved->parentNode()->id() : QStringLiteral("ROOT"),
                     to->indexOfChild(moved) + 1);
}

// ---- keys, mouse, focus, painting ----

bool TCustomTree::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The earlier build leaves Return and Enter to the toolkit's tree view.
        if (watched == this && (key == Qt::Key_Return || key == Qt::Key_Enter) && state() != EditingState &&
            !isEarlierBuild())
            emit enterPressed();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched == viewport()) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::RightButton) {
                const QPoint p = m->globalPosition().toPoint();
                emit rclicked(p.x(), p.y());
            } else {
                emit clicked();
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == viewport()) emit dlbclicked();
        break;
    case QEvent::Paint:
        if (watched == viewport() && flag(TTreeState::Updating)) {
            paintUpdating();
            return true;
        }
        break;
    default:
        break;
    }
    return QTreeWidget::eventFilter(watched, event);
}

void TCustomTree::paintUpdating() {
    QPainter painter(viewport());
    QFont font(QStringLiteral("Helvetica"), 8);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(5, 20, trText("Atualizando, aguarde..."));
}

void TCustomTree::onEnterPressed() {
    QTreeWidgetItem* item = currentItem();
    if (!item) return;
    item->setExpanded(!item->isExpanded());
    emit itemActivated(item, currentColumn());
}

void TCustomTree::focusInEvent(QFocusEvent* event) {
    // Mouse, Tab and Backtab: the reasons a control reports a gain for.
    if (focusInReported(event->reason()) && !currentItem()) selectFirstOrForget();
    QTreeWidget::focusInEvent(event);
}

void TCustomTree::focusOutEvent(QFocusEvent* event) {
    if (focusInReported(event->reason())) emit onFocusExit(); // mouse, Tab and Backtab only
    QTreeWidget::focusOutEvent(event);
}

void TTree::focusInEvent(QFocusEvent* event) {
    TCustomTree::focusInEvent(event);
    if (focusInReported(event->reason())) emit onFocusChanged(true, TFocusEventReason(event->reason()));
}

void TTree::focusOutEvent(QFocusEvent* event) {
    TCustomTree::focusOutEvent(event);
    if (focusOutReported(event->reason())) {
        emit onFocusChanged(false, TFocusEventReason(event->reason()));
        update();
    }
}
