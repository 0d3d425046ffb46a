#pragma once
// TVerticalScrollbar: the vertical bar a browse places beside its table. A browse pages through
// rows the server holds, so a plain scroll bar over its table rows would not do: this one shows
// either a scroll bar whose range and position the server sets (mode 0), six navigation buttons
// (mode 1) or nothing (mode 2), and turns the user's actions into navigation signals that the
// browse forwards to the server. It owns no data.
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <array>

class QVBoxLayout;

class TVerticalScrollbarButton : public QPushButton {
    Q_OBJECT
public:
    // The image names "vctop", "vcpgup", "vcup", "vcdown", "vcpgdown", "vcbottom", in this order.
    enum ebtType { Top = 0, PageUp = 1, LineUp = 2, LineDown = 3, PageDown = 4, Bottom = 5 };
    Q_ENUM(ebtType)
    TVerticalScrollbarButton(ebtType type, QWidget* parent);
    ebtType type() const { return m_type; }
    static const char* imageName(ebtType type);

signals:
    void btclicked(TVerticalScrollbarButton::ebtType type);

public slots:
    void onClicked();

private:
    ebtType m_type;
};

// The scroll bar of mode 0: reports a drag once, on the release, when the value changed. The
// wheel asks for the row it would reach and leaves the thumb where it is: the thumb follows the
// server's answer only, so that thumb and page never disagree.
class TVerticalScrollbarInternal : public QScrollBar {
    Q_OBJECT
public:
    explicit TVerticalScrollbarInternal(QWidget* parent);

signals:
    void rowChanged(int value);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    int m_pressValue = 0;
    int m_wheelRest = 0;  // eighths of a degree not yet a whole notch
};

class TVerticalScrollbar : public QFrame {
    Q_OBJECT
public:
    enum Mode { ScrollBar = 0, Buttons = 1, None = 2 };
    // A child of its browse (a scroll area), in mode 2 with no child widgets.
    explicit TVerticalScrollbar(QWidget* browse);

    int mode() const { return m_mode; }
    // Rebuilds the contents when the mode changes; the same mode again changes nothing.
    void setMode(int mode);
    // Mode 0: range 1 to `a`, value `b`, without a navigation signal. Mode 1: `a` is the position
    // state (0 on the last row, 1 between, 2 on the first row) that enables the buttons.
    void setPosition(int a, int b);
    // The bottom filler is hidden when the browse never shows its horizontal scroll bar.
    void updateVisibility();

    // The parts (null when the mode has none), for the browse and for tests.
    TVerticalScrollbarInternal* scrollBar() const { return m_bar.data(); }
    TVerticalScrollbarButton* button(int type) const;
    QWidget* filler() const { return m_filler.data(); }

signals:
    void goTop();
    void goBottom();
    void goPageUp();
    void goPageDown();
    void goLineUp();
    void goLineDown();
    void goToLine(int line);

public slots:
    void onBtClicked(TVerticalScrollbarButton::ebtType type);
    void onScrBarLineUp();
    void onScrBarLineDown();
    void onScrBarPageUp();
    void onScrBarPageDown();
    void onValueChanged(int value);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Emits through `signal` unless a navigation signal is already being emitted.
    template <typename Signal>
    void emitGuarded(Signal signal);

    int m_mode = None;
    QVBoxLayout* m_layout = nullptr;
    QPointer<TVerticalScrollbarInternal> m_bar;
    std::array<QPointer<TVerticalScrollbarButton>, 6> m_buttons;
    QPointer<QFrame> m_filler;
    bool m_settingValue = false;
    bool m_emitting = false;
};
