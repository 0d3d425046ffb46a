#pragma once
// TGridHook (ZR_CREATEGRID) carries out the server's grid messages on its TGrid and model and
// reports the grid's navigation, clicks and keys; every report waits for the server's answer.
//
// TGridContainerHook (ZR_CREATETGRIDCONTAINER) drives a plain table whose cells hold other controls
// of the same window, through the "SET_" commands of ZR_SETPROPERTY.
#include "remote/entry/tgrid.h"
#include "remote/hooks/controlhook.h"

#include <QPointer>
#include <QTableWidget>

#include <map>

class TGridHook : public TControlHook {
    Q_OBJECT
public:
    TGridHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    void setCss(const QString& styleSheet) override;
    QWidget* createWidget() override;

    TGrid* grid() const { return m_grid.data(); }

public slots:
    void onMove(int action, int row, int count);
    void onColumnChanged(int first, int column);
    void onUpdateVisibleRows(int rows);
    void onRowLeftClick(int x, int y);
    void dblclicked();
    void headerSectionClicked();
    void retModifier();

private:
    QPointer<TGrid> m_grid;
    bool m_columnsRefused = false;  // a ZR_TGRIDADDCOLUMN beyond the bound was logged
};

// The widgets placed into cells. A replaced or emptied cell's widget is taken out of the table and
// handed back to its hook's container: the hook owns it, never the table.
class TCellWidgets {
public:
    // Puts `widget` (null: nothing) into the cell; a widget that was there goes back to `home`.
    static void place(QAbstractItemView* view, const QModelIndex& cell, QWidget* widget, QWidget* home);
};

class TGridContainer : public QTableWidget {
    Q_OBJECT
public:
    // Return's and Enter's key number as the server knows it (the Windows virtual-key code).
    static constexpr int kReturnKeyCode = 13;

    explicit TGridContainer(QWidget* parent);

    // A column's header text; a column beyond the table's gets it once the table has that column.
    void setTitle(int column, const QString& title);
    QString pendingTitle(int column) const {
        auto it = m_pendingTitles.find(column);
        return it == m_pendingTitles.end() ? QString() : it->second;
    }
    void setColumns(int count);

    int currentRowStored() const { return m_row; }
    int currentColumnStored() const { return m_column; }
    int previousRowStored() const { return m_previousRow; }
    int previousColumnStored() const { return m_previousColumn; }

signals:
    void sendKeyPressed(int key);

public slots:
    void onCellChanged(int row, int column, int previousRow, int previousColumn);

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int m_row = 0, m_column = 0, m_previousRow = 0, m_previousColumn = 0;
    std::map<int, QString> m_pendingTitles;
};

class TGridContainerHook : public TControlHook {
    Q_OBJECT
public:
    TGridContainerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    void setBounds(int x, int y, int width, int height, bool flag) override;
    bool setProperty(const QString& name, const tVariant& value) override;
    QWidget* createWidget() override;

    TGridContainer* container() const { return m_table.data(); }

public slots:
    void onSendKeyPressed(int key);

private:
    QPointer<TGridContainer> m_table;
};

// Enters the grid and grid container hooks in the component factory's table.
void registerGridHooks();
