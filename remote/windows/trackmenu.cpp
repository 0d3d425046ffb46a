#include "remote/windows/trackmenu.h"

#include "lib_base/qtext.h"
#include "remote/app/builtinfonts.h"
#include "remote/app/imagerepository.h"
#include "remote/messages/all_messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

// ---- Flickable ----

Flickable::Flickable() : m_ticker(new QTimer) {
    m_clock.start();
    now = [this] { return m_clock.elapsed(); };
    m_stamp = now();
    m_ticker->setInterval(kTickMs);
    QObject::connect(m_ticker, &QTimer::timeout, [this] { tick(); });
}

Flickable::~Flickable() {
    m_ticker->stop();
    delete m_ticker;
}

bool Flickable::tickerActive() const { return m_ticker->isActive(); }

bool Flickable::ignored(QMouseEvent* e) {
    auto it = std::find(m_ignored.begin(), m_ignored.end(), e);
    if (it == m_ignored.end()) return false;
    m_ignored.erase(it);
    return true;
}

QPoint Flickable::decelerate(QPoint speed) {
    auto step = [](int v) {
        v = std::clamp(v, -kSpeedLimit, kSpeedLimit);
        return v > 0 ? v - 1 : v < 0 ? v + 1 : 0;
    };
    return QPoint(step(speed.x()), step(speed.y()));
}

void Flickable::measure(const QPoint& delta) {
    // The speed is the movement over the last interval longer than 100 ms.
    if (now() - m_stamp <= 100) return;
    m_stamp = now();
    m_speed = delta - m_delta;
    m_delta = delta;
}

void Flickable::handleMousePress(QMouseEvent* e) {
    e->setAccepted(false);
    if (ignored(e) || e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    if (m_state == Idle) {
        m_state = Pressed;
        m_pressPos = pos;
        e->accept();
    } else if (m_state == Coasting) {
        m_state = Stopping;
        m_speed = QPoint();
        m_pressPos = pos;
        m_offset = scrollOffset();
        m_ticker->stop();
        e->accept();
    }
}

void Flickable::handleMouseMove(QMouseEvent* e) {
    e->setAccepted(false);
    if (!(e->buttons() & Qt::LeftButton) || ignored(e)) return;
    const QPoint pos = e->position().toPoint();
    if (m_state == Pressed || m_state == Stopping) {
        const QPoint delta = pos - m_pressPos;
        if (std::abs(delta.x()) > kThreshold || std::abs(delta.y()) > kThreshold) {
            m_stamp = now();
            m_state = Dragging;
            m_delta = QPoint();
            m_pressPos = pos;
            e->accept();
        }
    } else if (m_state == Dragging) {
        e->accept();
        const QPoint delta = pos - m_pressPos;
        setScrollOffset(m_offset - delta);
        measure(delta);
    }
}

void Flickable::handleMouseRelease(QMouseEvent* e) {
    e->setAccepted(false);
    if (e->button() != Qt::LeftButton || ignored(e)) return;
    const QPoint pos = e->position().toPoint();
    if (m_state == Pressed) {
        m_state = Idle;
        e->accept();
        if (m_target) {
            // The click goes to the target as a press and release the flickable lets pass.
            auto* press = new QMouseEvent(QEvent::MouseButtonPress, QPointF(m_pressPos),
                                          m_target->mapToGlobal(QPointF(m_pressPos)), Qt::LeftButton, Qt::LeftButton,
                                          Qt::NoModifier);
            auto* release = new QMouseEvent(QEvent::MouseButtonRelease, e->position(), e->globalPosition(),
                                            Qt::LeftButton, Qt::NoButton, e->modifiers());
            m_ignored.push_back(press);
            m_ignored.push_back(release);
            QCoreApplication::postEvent(m_target, press);
            QCoreApplication::postEvent(m_target, release);
        }
    } else if (m_state == Dragging) {
        e->accept();
        measure(pos - m_pressPos);
        m_offset = scrollOffset();
        m_pressPos = pos;
        if (m_speed.isNull()) {
            m_state = Idle;
        } else {
            m_speed = m_speed / 4;  // rounded to the nearest integer
            m_state = Coasting;
            if (!m_ticker->isActive()) m_ticker->start();
        }
    } else if (m_state == Stopping) {
        m_state = Idle;
        e->accept();
        m_offset = scrollOffset();
    }
}

void Flickable::tick() {
    if (m_state != Coasting) {
        m_ticker->stop();
        return;
    }
    m_speed = decelerate(m_speed);
    setScrollOffset(m_offset - m_speed);
    m_offset = scrollOffset();
    if (m_speed.isNull()) {
        m_state = Idle;
        m_ticker->stop();
    }
}

// ---- TTrackMenu ----

namespace {

QPixmap picture(const QString& name) {
    QPixmap p;
    if (TImageRepository* images = imageRepository()) images->loadPixmap(&p, name);
    return p;
}

bool namesPicture(const QString& name) { return !name.isEmpty() && name != QLatin1String("(null)"); }

} // namespace

TTrackMenu::TTrackMenu(QWidget* parent) : QWidget(parent) {
    setTarget(this);
    setFocusPolicy(Qt::StrongFocus);
}

TTrackMenu::~TTrackMenu() = default;

void TTrackMenu::setScrollOffset(const QPoint& offset) {
    const int y = std::clamp(offset.y(), 0, std::max(0, contentHeight() - height()));
    if (y == m_offset) return;
    m_offset = y;
    update();
}

std::unique_ptr<TTrackMenuEntry> TTrackMenu::makeEntry(const QStringList& parts) {
    auto entry = std::make_unique<TTrackMenuEntry>();
    entry->id = parts[0];
    entry->caption = parts[1];
    if (namesPicture(parts[2])) {
        entry->left = picture(parts[2]);
        if (!m_hasLeftPictures) {
            // Captions move right of the left pictures, found or not.
            m_hasLeftPictures = true;
            m_textLeft += m_rowHeight;
        }
    }
    if (namesPicture(parts[3])) entry->right = picture(parts[3]);
    return entry;
}

void TTrackMenu::addEntry(const QStringList& parts, int position) {
    auto entry = makeEntry(parts);
    if (position < 0) {
        m_entries.push_back(std::move(entry));
    } else {
        const int index = std::clamp(position - 1, 0, count());
        m_entries.insert(m_entries.begin() + index, std::move(entry));
    }
    update();
}

int TTrackMenu::indexOf(const QString& id) const {
    for (int i = 0; i < count(); ++i)
        if (m_entries[size_t(i)]->id == id) return i;
    return -1;
}

void TTrackMenu::selectEntry(const QString& id) {
    const int i = indexOf(id);
    if (i < 0) return;
    m_selected = m_pressed = i;
    m_offset = rowTop(i);
    syncFlickable();
    update();
}

void TTrackMenu::moveEntry(const QString& id, int position) {
    const int i = indexOf(id);
    if (i < 0 || position < 1 || position > count()) return;
    auto entry = std::move(m_entries[size_t(i)]);
    m_entries.erase(m_entries.begin() + i);
    m_entries.insert(m_entries.begin() + (position - 1), std::move(entry));
    update();
}

void TTrackMenu::removeEntry(const QString& id) {
    const int i = indexOf(id);
    if (i < 0) return;
    m_entries.erase(m_entries.begin() + i);
    update();
}

void TTrackMenu::setEntryImage(const QString& id, const QString& name) {
    const int i = indexOf(id);
    if (i >= 0) m_entries[size_t(i)]->right = picture(name);
    update();
}

void TTrackMenu::reset() {
    m_entries.clear();
    m_textLeft = 5;
    m_hasLeftPictures = false;
    m_selected = m_pressed = m_offset = 0;
    update();
}

void TTrackMenu::setColors(const QStringList& parts) {
    for (int i = 0; i < 5; ++i) m_colors[i] = QColor::fromString(parts[i]);
    update();
}

void TTrackMenu::setMenuFont(const QStringList& parts) {
    useBuiltinFontFamily(parts[0]);
    QFont f(parts[0], parts[1].toInt());
    if (parts[2] == QLatin1String("1")) f.setWeight(QFont::Bold);
    f.setItalic(parts[3] == QLatin1String("1"));
    f.setUnderline(parts[4] == QLatin1String("1"));
    setFont(f);
}

void TTrackMenu::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(e->rect(), m_colors[0]);
    if (m_rowHeight <= 0) return;  // a row height from the server that lays out no rows
    int first = 0, y = -m_offset;
    if (m_offset > 0) {
        first = m_offset / m_rowHeight;
        y = -(m_offset % m_rowHeight);
    }
    const int last = std::min(first + height() / m_rowHeight + 1, count() - 1);
    for (int r = first; r <= last; ++r, y += m_rowHeight) {
        const TTrackMenuEntry& entry = *m_entries[size_t(r)];
        if (r == m_selected) {
            QLinearGradient g(0, y, 0, y + m_rowHeight);
            g.setColorAt(0, m_colors[1]);
            g.setColorAt(1, m_colors[2]);
            p.fillRect(QRect(0, y, width(), m_rowHeight), g);
        }
        if (y >= 10) {
            p.setPen(m_colors[3]);
            p.drawLine(0, y, width(), y);
        }
        p.setPen(m_colors[4]);
        p.drawText(QRect(m_textLeft, y, width(), m_rowHeight), Qt::AlignVCenter, entry.caption);
        const int middle = y + m_rowHeight / 2;
        if (!entry.left.isNull()) p.drawPixmap(5, middle - entry.left.height() / 2, entry.left);
        if (!entry.right.isNull())
            p.drawPixmap(width() - entry.right.width() - 5, middle - entry.right.height() / 2, entry.right);
    }
}

void TTrackMenu::mousePressEvent(QMouseEvent* e) {
    handleMousePress(e);
    if (e->isAccepted() || e->button() != Qt::LeftButton || m_rowHeight <= 0) return;
    const int row = (m_offset + int(e->position().y())) / m_rowHeight;
    if (row != m_pressed) m_selected = -1;
    m_pressed = row;
    update();
    e->accept();
}

void TTrackMenu::mouseReleaseEvent(QMouseEvent* e) {
    handleMouseRelease(e);
    if (e->isAccepted() || e->button() != Qt::LeftButton) return;
    m_selected = m_pressed;
    if (m_pressed >= count()) m_selected = count() - 1;
    else if (m_pressed >= 0) emit sendId2Hook(m_entries[size_t(m_pressed)]->id);
    e->accept();
    update();
}

void TTrackMenu::mouseMoveEvent(QMouseEvent* e) { handleMouseMove(e); }

void TTrackMenu::wheelEvent(QWheelEvent* e) {
    if (e->angleDelta().y() <= 0) {
        if (m_offset + height() < contentHeight()) m_offset += m_rowHeight;
    } else if (m_offset - m_rowHeight >= 0) {
        m_offset -= m_rowHeight;
    }
    e->accept();
    update();
    syncFlickable();
}

void TTrackMenu::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Without a selected entry there is nothing to choose.
        if (m_selected >= 0 && m_selected < count()) emit sendId2Hook(m_entries[size_t(m_selected)]->id);
        break;
    case Qt::Key_Up:
        if (m_offset - m_rowHeight >= 0) m_offset -= m_rowHeight;
        if (m_selected > 0) --m_selected;
        if (rowTop(m_selected) - m_offset < m_rowHeight) m_offset = rowTop(m_selected);
        break;
    case Qt::Key_Down:
        if (m_offset + height() < contentHeight()) m_offset += m_rowHeight;
        if (m_selected < count() - 1) ++m_selected;
        if (height() + m_offset - rowTop(m_selected) < m_rowHeight)
            m_offset = rowTop(int64_t(m_selected) + 1) - height();
        break;
    case Qt::Key_Home: m_selected = m_pressed = m_offset = 0; break;
    case Qt::Key_End:
        m_selected = m_pressed = count() - 1;
        m_offset = contentHeight() > height() ? contentHeight() - height() : 0;
        break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
    update();
    syncFlickable();
}

// ---- TTrackMenuHook ----

TTrackMenuHook::TTrackMenuHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TTrackMenuHook::createWidget() { return new TTrackMenu(containerWidget()); }

void TTrackMenuHook::connectSignals() {
    TControlHook::connectSignals();
    if (TTrackMenu* m = menu()) connect(m, &TTrackMenu::sendId2Hook, this, &TTrackMenuHook::sendClickId, Qt::UniqueConnection);
}

void TTrackMenuHook::sendClickId(const QString& id) {
    auto* m = new MESSAGE_ZR_TRACKMENUCLICKED(objectId());
    m->buttonId = fromQString(id);
    SendMessage(m);
}

namespace {

// The argument split at ";"; empty when it has fewer parts than the message needs (ignored).
QStringList parts(const tString& text, int needed) {
    QStringList p = toQString(text).split(QLatin1Char(';'));
    return p.size() < needed ? QStringList() : p;
}

} // namespace

void TTrackMenuHook::ExecMessage(TReceiveMessage* message) {
    TTrackMenu* m = menu();
    if (!m) return TControlHook::ExecMessage(message);
    switch (message->code) {
    case MESSAGE_ZR_TTRMENUADDBUTTON::Code:
        if (auto p = parts(static_cast<MESSAGE_ZR_TTRMENUADDBUTTON*>(message)->button, 4); !p.isEmpty()) m->addEntry(p);
        break;
    case MESSAGE_ZR_TTRMENUINSERTBUTTON::Code:
        if (auto p = parts(static_cast<MESSAGE_ZR_TTRMENUINSERTBUTTON*>(message)->button, 5); !p.isEmpty())
            m->addEntry(p, std::max(1, p[4].toInt()));
        break;
    case MESSAGE_ZR_TTRMENUSELECTBUTTON::Code:
        m->selectEntry(toQString(static_cast<MESSAGE_ZR_TTRMENUSELECTBUTTON*>(message)->key));
        break;
    case MESSAGE_ZR_TTRMENUMOVEBUTTON::Code:
        if (auto p = parts(static_cast<MESSAGE_ZR_TTRMENUMOVEBUTTON*>(message)->keyAndPlace, 2); !p.isEmpty())
            m->moveEntry(p[0], p[1].toInt());
        break;
    case MESSAGE_ZR_TTRMENUREMOVEBUTTON::Code:
        m->removeEntry(toQString(static_cast<MESSAGE_ZR_TTRMENUREMOVEBUTTON*>(message)->key));
        break;
    case MESSAGE_ZR_TTRMENUSETIMAGE::Code:
        if (auto p = parts(static_cast<MESSAGE_ZR_TTRMENUSETIMAGE*>(message)->keyAndImage, 2); !p.isEmpty())
            m->setEntryImage(p[0], p[1]);
        break;
    case MESSAGE_ZR_TTRMENURESET::Code: m->reset(); break;
    case MESSAGE_ZR_TTRMENUSETCOLORS::Code:
        if (auto p = parts(static_cast<MESSAGE_ZR_TTRMENUSETCOLORS*>(message)->colors, 5); !p.isEmpty()) m->setColors(p);
        break;
    case MESSAGE_ZR_TTRMENUSETFONT::Code:
        if (auto p = parts(static_cast<MESSAGE_ZR_TTRMENUSETFONT*>(message)->font, 5); !p.isEmpty()) m->setMenuFont(p);
        break;
    case MESSAGE_ZR_TTRMENUSETHEIGHTBUTTON::Code:
        m->setRowHeight(int(static_cast<MESSAGE_ZR_TTRMENUSETHEIGHTBUTTON*>(message)->height));
        break;
    default: TControlHook::ExecMessage(message);
    }
}
