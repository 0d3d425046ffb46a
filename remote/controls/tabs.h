#pragma once
// The tab strip (ZR_CREATETAB): a row of named tabs at the bottom whose pages stay empty; the server
// uses it only to offer choices and to hear which one the user picks. Changes the server makes are
// never reported back.
#include "remote/hooks/controlhook.h"

#include <QTabWidget>

class TTabs : public QTabWidget {
    Q_OBJECT
public:
    // Pages ZR_TABSETPROMPT may append and ZR_TABINSERTPROMPT insert: a bound, so that a wild page
    // number or a server inserting without end cannot hang the client.
    static constexpr int MaxPages = 500;

    explicit TTabs(QWidget* parent);

    void setUpdating(bool on) { m_updating = on; }
    bool isUpdating() const { return m_updating; }

    // The server's operations (pages counted from 1); none is reported back.
    void clearPages();
    // False (nothing done) when the strip already holds MaxPages tabs (one log line the first time).
    bool insertPrompt(int n);
    void removePrompt(int n);
    void setOption(int n);
    // False (nothing done) for n below 1 or beyond MaxPages.
    bool setPrompt(int n, const QString& text);

signals:
    void changed(zrint index);

public slots:
    void execCurrentChanged(int index);

private:
    bool m_updating = false;
    bool m_insertRefused = false;
};

class TTabHook : public TControlHook {
    Q_OBJECT
public:
    TTabHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void connectSignals() override;

    TTabs* tabs() const { return qobject_cast<TTabs*>(widget()); }

public slots:
    void onChanged(zrint index);
};

// Enters TTabHook in the component factory's table.
void registerTabHooks();
