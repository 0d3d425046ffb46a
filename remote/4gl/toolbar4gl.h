#pragma once
// The 4GL toolbar: the strip along the top of a main window that shows the permanent actions with
// an image as 30 x 30 icon buttons. Images come from the server (the main window's bitmaps); a
// button whose image has not arrived yet waits for the main window's bmpArrived. Until then it
// shows its caption as text, as wide as the caption needs while it is shown, so that an option
// is never an unlabelled square; the items after it move along. Hidden buttons keep their places
// as with images while the strip has room; when the captions need it, hidden buttons without an
// image give their places up, and then the captions are shortened ("...") to fit, the whole
// caption staying the tool tip.
#include "remote/4gl/actions4gl.h"

#include <QByteArray>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <vector>

// An image the server sent (ZR_SENDBMPBUFFER). Embedded, the image repository's "<name>_mdi.png"
// takes the place of a ".bmp".
class t4JSBitmap {
public:
    t4JSBitmap(const QString& name, const char* data, int size, bool embedded);
    const QString& name() const { return m_name; }
    const QPixmap& pixmap() const { return m_pixmap; }
    bool hasImage() const { return !m_pixmap.isNull(); }

private:
    QString m_name;
    QByteArray m_data;
    QPixmap m_pixmap;
};

class t4JSToolbar;

class t4JSToolbarButton : public t4JSActionButton {
    Q_OBJECT
public:
    t4JSToolbarButton(t4JSAction* action, t4JSToolbar* toolbar);
    void setCaption(const QString& caption) override;
    void showByAction(bool on) override;
    bool hasImage() const { return m_hasImage; }
    // The width the button takes in the strip: 30, or its caption's while it shows without image.
    int slotWidth() const;
    // Shows the caption in `width` pixels (shortened when it needs more).
    void fitCaption(int width);

signals:
    void nextFocus(t4JSToolbarButton* button);

public slots:
    void updateBmp(t4JSBitmap* bitmap);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class t4JSToolbar;
    void setImage(const QPixmap& pixmap);
    t4JSToolbar* m_toolbar;
    QString m_caption;
    QMetaObject::Connection m_waiting;
    bool m_hasImage = false;
};

class t4JSToolbar : public QLabel {
    Q_OBJECT
public:
    t4JSToolbar(t4JSActionManager* manager, QWidget* parent);
    ~t4JSToolbar() override;
    // A 3 x 30 separator after the last item.
    void addSeparator();
    const std::vector<t4JSToolbarButton*>& buttons() const { return m_buttons; }
    int separatorCount() const { return static_cast<int>(m_separators.size()); }
    // The running x where the next item goes.
    int nextX() const { return m_x; }
    // Places the buttons and separators again in their order (a button's width changed). While a
    // batch holds the strip the places are made once, when the last batch ends: a push or a pop
    // hides or shows every button, and the strip laid out for each (every move walking the main
    // window's children, its thousands of actions among them) made a push cost more the more
    // actions the program had.
    void layOut();
    class Batch {
    public:
        explicit Batch(t4JSToolbar* toolbar);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        QPointer<t4JSToolbar> m_toolbar;
    };

public slots:
    void actionCreated(t4JSAction* action);
    void actionRemoved(t4JSAction* action);

private:
    t4JSActionManager* m_manager;
    std::vector<t4JSToolbarButton*> m_buttons;
    std::vector<QFrame*> m_separators;
    std::vector<QWidget*> m_items;  // buttons and separators in the order they were added
    int m_x = 0;
    int m_batches = 0;
    bool m_layOutWaiting = false;
    void placeItems();
};
