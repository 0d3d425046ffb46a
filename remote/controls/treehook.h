#pragma once
// TTreeHook binds one server tree to its object id: it applies the server's tree messages, answers
// its questions about the current node, and sends the tree's events (a node opened or closed, a
// change of selected node to approve or to report, a caption edited, a node moved, focus left).
// The server's verdict on a change of selected node comes back as the answer to ZR_VALID.
#include "remote/controls/ttree.h"

class TTreeHook : public TControlHook {
    Q_OBJECT
public:
    TTreeHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    bool event(QEvent* e) override;
    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    QWidget* createWidget() override;
    TTree* tree() const;

public slots:
    void execOnExpandingNode(const QString& id);
    void exedOnFocusExit();
    void execOnValidNode(zrcpchar current, zrcpchar selected);
    void execOnChangedNode();
    void execOnChangedCaption(const QString& id, int column, const QString& text);
    void execOnDroppedNode(const QString& id, const QString& oldParent, const QString& newParent,
                           int position);
};

// Enters the tree hook (ZR_CREATETREE) in the component factory's table.
void registerTreeHooks();
