#pragma once
// The browse hooks: TCBrowseHook (ZR_CREATETCBROWSE) carries out the server's browse messages on its
// TCBrowse and sends the user's navigation, selection and edit requests, each with the wait flag,
// so the user never runs ahead of the server's cursor. TGetDadosHook (ZR_CREATEGETDADOS) adds the
// data-entry browse's edit and deletion requests, TZRSelbrHook (ZR_CREATESELBR) the selection
// browse's mark click from its first column's header.
#include "remote/entry/tbrowse.h"
#include "remote/hooks/controlhook.h"

#include <QPointer>

class TCBrowseHook : public TControlHook {
    Q_OBJECT
public:
    TCBrowseHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TCBrowseHook() override;

    bool event(QEvent* e) override;
    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    void setAlign(int mode) override;
    void setAccessibleName(const QString& name) override;
    QWidget* createWidget() override;
    // ZR_SETAUTOEDIT: nothing for a plain browse.
    virtual void setAutoEdit(bool) {}

    TCBrowse* browse() const { return m_browse.data(); }
    bool editPending() const { return m_editPending; }
    bool markClickPending() const { return m_markClickPending; }

public slots:
    void onGoTop();
    void onGoBottom();
    void onGoPageUp();
    void onGoPageDown();
    void onGoLineUp();
    void onGoLineDown();
    void onRowChanged(int line);
    void onRequestEdit();
    void onHeaderClicked(int section);
    void onGotoLine(int line);
    void onClickedCorner(bool);
    void onClickedCorner();

protected:
    // The page size every navigation request carries.
    int pageSize() const;
    // Sends a request with the wait flag (the window holds input back until the answer).
    template <typename M>
    void sendPaged();

    QPointer<TCBrowse> m_browse;
    bool m_editPending = false;
    bool m_markClickPending = false;
};

class TGetDadosHook : public TCBrowseHook {
    Q_OBJECT
public:
    TGetDadosHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TGetDadosHook() override;

    bool event(QEvent* e) override;
    void connectSignals() override;
    QWidget* createWidget() override;
    void setAutoEdit(bool on) override;

    TGetDados* getDados() const { return m_getDados.data(); }
    bool getDadosEditPending() const { return m_getDadosEditPending; }

public slots:
    void execEditGetDados(QString text, zrword code);
    void execDeleteRow(zrboolean ctrl);
    void execBeforeEdit(zrword key);

private:
    void sendEdit(const QString& text, zrword code);

    QPointer<TGetDados> m_getDados;
    bool m_getDadosEditPending = false;
};

class TZRSelbrHook : public TCBrowseHook {
    Q_OBJECT
public:
    TZRSelbrHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
        : TCBrowseHook(id, parentHook, session) {}

    void connectSignals() override;
    QWidget* createWidget() override;

public slots:
    void onHeaderClicked();
};
