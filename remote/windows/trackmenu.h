#pragma once
// The track menu (ZR_CREATETRACKMENU): a touch-style vertical list of large rows, each with an id,
// a caption and up to two pictures, scrolled by dragging with kinetic coasting, by the wheel or by
// the keys. Choosing a row sends its id to the server (ZR_TRACKMENUCLICKED, waiting).
//
// Flickable is the kinetic scrolling: a press and release without a drag is a click, which it
// re-posts to its target so that the menu sees it; a move beyond the threshold drags, and a
// released drag coasts, slowing tick by tick.
#include "lib_base/bounds.h"
#include "remote/hooks/controlhook.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class QTimer;

class Flickable {
public:
    enum State { Idle = 0, Pressed = 1, Dragging = 2, Coasting = 3, Stopping = 4 };
    static constexpr int kThreshold = 10, kTickMs = 20, kSpeedLimit = 64;

    Flickable();
    virtual ~Flickable();
    virtual QPoint scrollOffset() const = 0;
    virtual void setScrollOffset(const QPoint& offset) = 0;

    void setTarget(QWidget* target) { m_target = target; }
    // Each marks the event not accepted and accepts it when it consumed it.
    void handleMousePress(QMouseEvent* e);
    void handleMouseMove(QMouseEvent* e);
    void handleMouseRelease(QMouseEvent* e);
    // One step of coasting (the ticker calls it every 20 ms).
    void tick();
    // Where the flickable starts its next drag (after the owner moved by itself).
    void setOffset(const QPoint& offset) { m_offset = offset; }

    State state() const { return m_state; }
    QPoint speed() const { return m_speed; }
    bool tickerActive() const;
    // The clock of the speed measurement, in milliseconds (tests put their own).
    std::function<qint64()> now;
    // A speed slowed by one step: each component limited to the limit, then 1 nearer to 0.
    static QPoint decelerate(QPoint speed);

private:
    bool ignored(QMouseEvent* e);
    void measure(const QPoint& delta);

    State m_state = Idle;
    QPoint m_pressPos, m_offset, m_delta, m_speed;
    QTimer* m_ticker;
    qint64 m_stamp = 0;
    QWidget* m_target = nullptr;
    std::vector<const QMouseEvent*> m_ignored;
    QElapsedTimer m_clock;
};

struct TTrackMenuEntry {
    QString id, caption;
    QPixmap left, right;
};

class TTrackMenu : public QWidget, public Flickable {
    Q_OBJECT
public:
    explicit TTrackMenu(QWidget* parent);
    ~TTrackMenu() override;

    QPoint scrollOffset() const override { return QPoint(0, m_offset); }
    void setScrollOffset(const QPoint& offset) override;

    // The message arguments, split at ";" (empty parts kept).
    void addEntry(const QStringList& parts, int position = -1);
    void selectEntry(const QString& id);
    void moveEntry(const QString& id, int position);
    void removeEntry(const QString& id);
    void setEntryImage(const QString& id, const QString& picture);
    void reset();
    void setColors(const QStringList& parts);
    void setMenuFont(const QStringList& parts);
    // Bounded: rows times the height must stay an int; 0 (also for any height below) lays out no rows.
    void setRowHeight(int height) { m_rowHeight = lfbounds::clampTo(height, 0, lfbounds::kMaxRowExtent); }

    int indexOf(const QString& id) const;
    int rowHeight() const { return m_rowHeight; }
    int textLeft() const { return m_textLeft; }
    int offset() const { return m_offset; }
    int selectedRow() const { return m_selected; }
    int pressedRow() const { return m_pressed; }
    int count() const { return int(m_entries.size()); }
    const TTrackMenuEntry& entry(int i) const { return *m_entries[size_t(i)]; }
    QColor color(int i) const { return m_colors[i]; }

signals:
    void sendId2Hook(const QString& id);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<TTrackMenuEntry> makeEntry(const QStringList& parts);
    void syncFlickable() { setOffset(scrollOffset()); }
    // The top of row i in the content (rows times height, which no screen takes past an int).
    int rowTop(int64_t row) const { return lfbounds::clampTo(row * m_rowHeight, -lfbounds::kMaxExtent * 64, lfbounds::kMaxExtent * 64); }
    int contentHeight() const { return rowTop(count()); }

    int m_rowHeight = 40;
    int m_textLeft = 5;
    QColor m_colors[5];  // background, selection top, selection bottom, separator, text
    bool m_hasLeftPictures = false;
    int m_offset = 0;
    int m_pressed = 0;
    int m_selected = 0;
    std::vector<std::unique_ptr<TTrackMenuEntry>> m_entries;
};

class TTrackMenuHook : public TControlHook {
    Q_OBJECT
public:
    TTrackMenuHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    QWidget* createWidget() override;
    TTrackMenu* menu() const { return qobject_cast<TTrackMenu*>(widget()); }

public slots:
    void sendClickId(const QString& id);
};
