#include "remote/controls/xmlviewer.h"

#include "lib_base/qtext.h"
#include "platform/serverpath.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"

#include <QFile>
#include <QHeaderView>
#include <QTreeView>

// One visited node: its children's nodes are listed once, their items made on first request.
struct TXMLViewer::Item {
    QDomNode node;
    int row = 0;
    Item* parent = nullptr;
    bool listed = false;
    std::vector<QDomNode> childNodes;
    std::vector<std::unique_ptr<Item>> children;

    Item(QDomNode n, int r, Item* p) : node(std::move(n)), row(r), parent(p) {}

    // QDomNodeList::item walks from the first child: listing once keeps lookup by row constant.
    const std::vector<QDomNode>& nodes() {
        if (!listed) {
            listed = true;
            for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling()) childNodes.push_back(c);
            children.resize(childNodes.size());
        }
        return childNodes;
    }
    Item* child(int r) {
        const auto& list = nodes();
        if (r < 0 || size_t(r) >= list.size()) return nullptr;
        if (!children[size_t(r)]) children[size_t(r)] = std::make_unique<Item>(list[size_t(r)], r, this);
        return children[size_t(r)].get();
    }
};

TXMLViewer::TXMLViewer(QWidget* parentWidget, QObject* owner) : QAbstractItemModel(owner) {
    auto* view = new QTreeView(parentWidget);
    auto* header = new QHeaderView(Qt::Horizontal, parentWidget);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->setHeader(header);
    view->show();
    m_view = view;
}

TXMLViewer::~TXMLViewer() {
    // The view goes with its hook; it must not keep reading a model that is gone.
    if (QTreeView* v = m_view.data(); v && v->model() == this) v->setModel(nullptr);
}

bool TXMLViewer::load(const QString& localPath) {
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QDomDocument parsed;
    if (!parsed.setContent(&file, false)) return false;
    beginResetModel();
    m_root = std::make_unique<Item>(QDomNode(parsed), 0, nullptr);
    m_document = parsed;
    m_items = 0;
    endResetModel();
    if (QTreeView* v = m_view.data(); v && v->model() != this) v->setModel(this);
    return true;
}

QString TXMLViewer::displayText(const QDomNode& node) {
    QString value = node.nodeValue();
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString text = node.nodeName() + QLatin1Char(' ') + value + QLatin1Char(' ');
    const QDomNamedNodeMap attributes = node.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode a = attributes.item(i);
        text += a.nodeName() + QLatin1String("='") + a.nodeValue() + QLatin1String("' ");
    }
    return text;
}

TXMLViewer::Item* TXMLViewer::itemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Item*>(index.internalPointer()) : m_root.get();
}

QModelIndex TXMLViewer::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || (parent.isValid() && parent.column() != 0)) return {};
    Item* p = itemOf(parent);
    const bool made = p && row >= 0 && size_t(row) < p->nodes().size() && p->children[size_t(row)];
    Item* c = p ? p->child(row) : nullptr;
    if (c && !made) ++m_items;
    return c ? createIndex(row, 0, c) : QModelIndex();
}

QModelIndex TXMLViewer::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    Item* p = static_cast<Item*>(child.internalPointer())->parent;
    if (!p || p == m_root.get()) return {};
    return createIndex(p->row, 0, p);
}

int TXMLViewer::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    Item* p = itemOf(parent);
    return p ? int(p->nodes().size()) : 0;
}

int TXMLViewer::columnCount(const QModelIndex&) const { return 1; }

bool TXMLViewer::hasChildren(const QModelIndex& parent) const {
    if (parent.column() > 0) return false;
    Item* p = itemOf(parent);
    return p && p->node.hasChildNodes();
}

QVariant TXMLViewer::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return displayText(static_cast<Item*>(index.internalPointer())->node);
}

Qt::ItemFlags TXMLViewer::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---- the hook ----

TXMLViewerHook::TXMLViewerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TXMLViewerHook::createWidget() {
    m_viewer = new TXMLViewer(containerWidget(), this);
    return m_viewer->view();
}

void TXMLViewerHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    if (message->code != MESSAGE_ZR_XMLVIEWERSET::Code) {
        TControlHook::ExecMessage(message);
        return;
    }
    auto* m = static_cast<MESSAGE_ZR_XMLVIEWERSET*>(message);
    // The name is a server path, mapped as every file the server names.
    const platform::LocalPath local = platform::mapServerPath(toQString(m->xml).toStdString());
    m->loaded = m_viewer && !local.path.empty() && !local.device && m_viewer->load(QString::fromStdString(local.path));
}

void registerXmlViewerHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEXMLVIEWER::Code, hookCreator<TXMLViewerHook>());
}
