#pragma once
// The multi-button (ZR_CREATEMULTIBTN): a panel of link-like buttons numbered from 1 in the order
// the server adds them, with an optional image on the left and a title above. The buttons lie in
// rows of a grid with vertical lines between them (`columns` per row, from the title) or, after
// ZR_MB_SETORIENTATION 1, in one column. A click sends the button's number (ZR_MULTIBTNCLICKED).
// Buttons added before any title lie one per row and no title shows.
#include "remote/hooks/controlhook.h"
#include "remote/utils/settletimer.h"

#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QTimer>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class customTHButton;

class TMultiBtn : public QFrame {
    Q_OBJECT
public:
    explicit TMultiBtn(QWidget* parent);

    void setTitle(const QString& title, int columns);
    void setFonts(const QString& titleFamily, int titleSize, const QString& buttonFamily, int buttonSize);
    // A label with the repository's image (plain, else themed) in the image column; nothing when
    // neither finds it.
    void setImage(const QString& name);
    // The buttons a panel holds at most. Each button goes into the panel's grid, which lays out
    // every button again once the adds pause: at 2,000 buttons that cost a third of a second. A
    // window shows a few dozen.
    static constexpr int MaxButtons = 500;
    // The new button; null beyond MaxButtons (one log line the first time).
    customTHButton* addButton(const QString& caption);
    // 1: the buttons added next go to the vertical column; any other value: to the grid.
    void setOrientation(int orientation);
    void setShowLine(bool on) { m_showLine = on; }
    // While the panel shows, the buttons the server adds wait to be laid out and painted until it
    // has paused adding (TSettleTimer), or at the latest half a second after the first: the grid laid out
    // every button at each add (the panel's height changes with each row) and again at each pass
    // of the event loop, so that a button cost more for every button before it.
    // Lays out and paints the buttons added meanwhile, at their height; at once before any other
    // message to the panel, so that what the server sets next (its bounds, a title) comes after.
    void settle();
    // Whether buttons added while the panel showed wait to be laid out.
    bool holdingAdds() const { return m_settle.pending(); }

    int columns() const { return m_columns; }
    int slotCounter() const { return m_slotCounter; }
    int buttonCount() const { return m_buttonCount; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QGridLayout* buttonGrid() const { return m_buttonGrid; }
    QVBoxLayout* buttonColumn() const { return m_buttonColumn; }
    QVBoxLayout* imageColumn() const { return m_imageColumn; }
    QVBoxLayout* titleColumn() const { return m_titleColumn; }
    const QFont& titleFont() const { return m_titleFont; }
    const QFont& buttonFont() const { return m_buttonFont; }

signals:
    void sendId2Hook(int id);

protected:
    void hideEvent(QHideEvent* e) override;

public slots:
    void onClickId(int id);

private:
    // Until a title gives the count, one button per row.
    int m_columns = 1;
    int m_slotCounter = 0;
    int m_buttonCount = 0;
    bool m_buttonsRefused = false;
    Qt::Orientation m_orientation = Qt::Horizontal;
    bool m_showLine = true;
    // Adds held while the panel shows: its height (-1: none held), its layout and paints off.
    int m_heldHeight = -1;
    TSettleTimer m_settle{this, &TMultiBtn::settle};
    QHBoxLayout* m_mainRow;
    QVBoxLayout* m_imageColumn;
    QVBoxLayout* m_contentColumn;
    QVBoxLayout* m_titleColumn;
    QGridLayout* m_buttonGrid;
    QVBoxLayout* m_buttonColumn;
    QPointer<QLabel> m_titleLabel;
    QFont m_titleFont;
    QFont m_buttonFont;
};

class TMultiBtnHook : public TControlHook {
    Q_OBJECT
public:
    TMultiBtnHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    void setBitmap(const QString& name) override;
    QWidget* createWidget() override;
    TMultiBtn* multiButton() const;

public slots:
    // ZR_MULTIBTNCLICKED with the button's number; the window waits for the answer.
    void sendClickId(int id);
};
