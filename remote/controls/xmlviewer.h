#pragma once
// The XML viewer (ZR_CREATEXMLVIEWER): an XML file of the client's disk shown as a read-only tree,
// one line per node. The model makes a node's items only when the view first asks for them, and a
// node's children are found by row in constant time, so that an element of many children expands
// in time proportional to their number.
#include "remote/hooks/controlhook.h"

#include <QAbstractItemModel>
#include <QDomDocument>
#include <QPointer>
#include <QTreeView>

#include <memory>
#include <vector>


class TXMLViewer : public QAbstractItemModel {
    Q_OBJECT
public:
    // The view (and its header) are made in the parent widget and shown; the model is set on the
    // view at the first successful load.
    explicit TXMLViewer(QWidget* parentWidget, QObject* owner = nullptr);
    ~TXMLViewer() override;

    QTreeView* view() const { return m_view.data(); }
    // Parses the file into a new document; only on success does it replace the one shown. False
    // when the file cannot be opened or parsed (the tree shown stays).
    bool load(const QString& localPath);
    // The line of a node: name, value (line breaks as blanks), then name='value' of each attribute.
    static QString displayText(const QDomNode& node);
    // The items of the document shown that the view has asked for so far.
    int itemCount() const { return m_items; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Item;
    Item* itemOf(const QModelIndex& index) const;

    QPointer<QTreeView> m_view;
    QDomDocument m_document;
    std::unique_ptr<Item> m_root;
    mutable int m_items = 0;
};

class TXMLViewerHook : public TControlHook {
    Q_OBJECT
public:
    TXMLViewerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;

    TXMLViewer* viewer() const { return m_viewer.data(); }

private:
    QPointer<TXMLViewer> m_viewer;
};

// Enters TXMLViewerHook in the component factory's table.
void registerXmlViewerHooks();
