#pragma once
// TCustomTree: the server's tree. The server sends nodes as flat lists of texts (parent lists and
// outline lists), the tree builds them under their parents, asks for the children of a node when
// the user opens it, asks the server to approve every change of the selected node, lets the user
// edit captions in place and move nodes by drag and drop, and reports each of these through
// signals that TTreeHook turns into messages. TTree adds the focus signal of the controls.
//
// Lookups by id go through an index kept with the tree (id -> nodes), so that adding under any
// parent and moving the selection to a node do not walk the tree; with two nodes of one id the
// first in item order wins, as the server expects. That first node is kept with the id and only
// compared again among the id's own nodes when one of them comes or goes in a place that may
// precede it (or a drop changed the order): a list naming one id many times costs what each
// record adds, not a walk of the tree per record.
//
// While the tree shows, the nodes the server adds are laid out, the columns fitted to them and the
// tree painted once the server has paused adding (TViewHold), not in the pass after every list: the
// view laid out every row of the tree again after a node added at the top level, and the fit
// measured up to a thousand rows, so that a node cost more for every node before it.
//
// A tree holds at most lfbounds::kMaxTreeNodes nodes (placeholders not counted), over all its
// lists: the records beyond are refused whole and not read further, with one line in the client
// log the first time.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/utils/oncelater.h"
#include "remote/utils/viewhold.h"

#include <QHash>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <utility>
#include <vector>

typedef const char* zrcpchar;

class TCustomTree;

class TTreeNode : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    // A top-level node when `parent` is null.
    TTreeNode(TCustomTree* tree, TTreeNode* parent, const QString& id, const QString& caption,
              const QString& image, const QString& expandedImage, int outline = -1);
    ~TTreeNode() override;

    const QString& id() const { return m_id; }
    int outline() const { return m_outline; }
    int depth() const { return m_depth; }
    bool isPlaceholder() const;
    const QStringList& columnTexts() const { return m_columns; }
    // The column texts joined with ";".
    QString caption() const { return m_columns.join(QLatin1Char(';')); }
    // Splits the caption over the tree's columns (one column: the whole text) and shows it.
    void setCaption(const QString& caption);
    void setImages(const QString& image, const QString& expandedImage);
    // The icon of column 0 for the open or closed state; a name that does not load changes nothing.
    void updateIcon();
    void setFlagsFrom(bool editable, bool dragDrop);
    TTreeNode* parentNode() const { return static_cast<TTreeNode*>(parent()); }

private:
    friend class TCustomTree;
    // The caption's column texts, without sizing the column.
    void showCaption(const QString& caption);
    TCustomTree* m_tree;
    QString m_id;
    QStringList m_columns;
    QString m_image, m_expandedImage;
    int m_outline;
    int m_depth;
    bool m_editable = false, m_dragDrop = false;
    int m_slot = -1;  // its place among the nodes of its id in the tree's index, when it shares the id
};

struct TTreeState {
    enum : uint8_t { Adding = 0x01, Validating = 0x02, GoingTo = 0x04, ServerChange = 0x08, Updating = 0x10 };
    uint8_t flags = 0;
    bool deleting = false;
    int nodeCount = 0;
    bool newEditable = false, newDragDrop = false;
    QString columns, prompt;
    TTreeNode* current = nullptr;
    TTreeNode* pending = nullptr;
    // Where the user moved the selection while the server's answer on the pending node was still
    // out: asked about in its turn once that answer has come (none when the user stayed).
    TTreeNode* next = nullptr;
};

class TCustomTree : public QTreeWidget, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TCustomTree::clicked, hook, &TObjectHook::click, on);
    }
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TCustomTree::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TCustomTree::rclicked, hook, &TObjectHook::rclick, on);
    }
    static constexpr const char* PlaceholderId = "_NIL_NIL_";
    static constexpr const char* TopLevelId = "0000000";

    explicit TCustomTree(QWidget* parent = nullptr);
    ~TCustomTree() override;

    // One record of a parent list. A parent id that names no node throws ERR0018.
    void AddItem(const QString& parentId, const QString& id, const QString& kind, const QString& caption,
                 const QString& image, const QString& expandedImage, bool last);
    // The six texts of one record of a list.
    using Record = std::array<QString, 6>;
    // Reads a list's records in order: fills the next record and returns true, or returns false at
    // the end of the list (an incomplete last record is none). A list is read only as far as the
    // tree takes its records: the texts beyond the tree's bound of nodes are never made.
    using RecordReader = std::function<bool(Record&)>;
    // A list of parent-list records (6 texts each; an incomplete last record is ignored).
    void addParentList(const QStringList& texts);
    void addParentRecords(const RecordReader& next);
    // An outline list (6 texts a record: outline number, id, unused, caption, image, expanded image).
    void addOutline(const QStringList& texts);
    void addOutlineRecords(const RecordReader& next);
    // The reader of a list of texts.
    static RecordReader recordsOf(const QStringList& texts);
    TTreeNode* findNode(const QString& id) const;
    void goToNode(const QString& id);
    QString deleteCurrentNode();
    // The node the server approved last (not the one the selection shows while a move waits).
    QString currentNodeId() const;
    QString currentPrompt();
    void setColumns(const QString& columnsText);
    void setNodeFlags(int bits);
    void setNodeImages(const QString& id, const QString& image, const QString& expandedImage);
    void setNodeCaption(const QString& id, const QString& caption);
    void validationAnswer(bool accepted);
    void collapseCurrent();
    void setUpdating(bool on);
    void setServerChange(bool on) { setFlag(TTreeState::ServerChange, on); }

    // Lays out, fits and paints the nodes added while the tree showed, now (nothing when none wait):
    // before any other message to the tree, so that what the server does next comes after them.
    void settleAdds() { m_hold.settle(); }
    // Whether nodes added while the tree showed wait to be laid out.
    bool holdingAdds() const { return m_hold.held(); }

    const TTreeState& treeState() const { return m_state; }
    TTreeNode* node(QTreeWidgetItem* item) const;

signals:
    void expandingNode(const QString& id);
    void onFocusExit();
    void validNode(zrcpchar current, zrcpchar selected);
    void changedNode();
    void changedCaption(const QString& id, int column, const QString& text);
    void droppedNode(const QString& id, const QString& oldParent, const QString& newParent, int position);
    void rclicked(zrint x, zrint y);
    void dlbclicked();
    void clicked();
    void enterPressed();

public slots:
    void setGeometry(int x, int y, int width, int height);
    void execOnSelectionChanged();
    void execExpand(const QModelIndex& index);
    void execCollapsed(const QModelIndex& index);
    void execItemChanged(QTreeWidgetItem* item, int column);
    void execSectionMoved(int logical, int oldVisual, int newVisual);
    void onEnterPressed();
    void reset() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TTreeNode;
    void setFlag(uint8_t flag, bool on) {
        m_state.flags = on ? (m_state.flags | flag) : (m_state.flags & ~flag);
    }
    bool flag(uint8_t f) const { return m_state.flags & f; }
    // True while the tree holds fewer nodes than its bound; the first node refused writes one line
    // in the client log.
    bool hasRoomForNode();
    void index(TTreeNode* node);
    void unindex(TTreeNode* node);
    // True when `a` comes before `b` in item order (an ancestor before its descendants).
    bool precedes(const TTreeNode* a, const TTreeNode* b) const;
    // Sizes column 0 now, or once the list or the move under way has ended (each opening of a
    // node sizes it, and sizing measures every row shown).
    void fitColumn0AfterOpening();
    void removePlaceholder(QTreeWidgetItem* item);
    void addPlaceholder(TTreeNode* node);
    void openAncestors(QTreeWidgetItem* item);
    void selectFirstOrForget();
    // Puts the move from the current node to `to` to the server (validNode); the answer comes
    // through validationAnswer.
    void askAbout(TTreeNode* to);
    void paintUpdating();
    void fitColumn0();
    void fitColumnsNow();

    // The nodes of one id: `first` alone while it is the only one; with more, all of them in
    // `nodes` and `first` the first of them in item order, null while it has to be found again.
    struct IdNodes {
        std::vector<TTreeNode*> nodes;
        TTreeNode* first = nullptr;
    };
    TTreeState m_state;
    mutable QHash<QString, IdNodes> m_index;
    bool m_destroying = false;
    bool m_fitPending = false;
    int m_held = 0;               // nodes held (placeholders not counted): at most lfbounds::kMaxTreeNodes
    bool m_nodesRefused = false;  // the bound's line is written once
    TOnceLater m_fitLater;  // a fit waits for the end of the pack of messages
    bool m_fitHeld = false;  // a fit waits for the adds to settle
    TViewHold m_hold{this, [this] {
                         if (std::exchange(m_fitHeld, false)) fitColumnsNow();
                     }};
};

class TTree : public TCustomTree {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TTree::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit TTree(QWidget* parent = nullptr) : TCustomTree(parent) {}

signals:
    void onFocusChanged(zrboolean in, TFocusEventReason reason);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
