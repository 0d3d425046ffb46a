#include "remote/controls/olecontainer.h"

#include "lib_base/qtext.h"
#include "platform/serverpath.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

TCustomOleContainer::TCustomOleContainer(QWidget* parent) : QFrame(parent, Qt::WindowFlags()) {
    QPalette pal = palette();
    const QColor button = pal.color(QPalette::Button);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, backgroundRole(), button);
    setPalette(pal);
    // The container embeds nothing here; it shows as a plain panel.
    setFrameStyle(QFrame::Panel | QFrame::Plain);
    setAutoFillBackground(true);
}

void TCustomOleContainer::mouseDoubleClickEvent(QMouseEvent* event) {
    QFrame::mouseDoubleClickEvent(event);
    emit dlbclicked();
}

bool TOleContainer::isPicture(const QString& path) {
    // The file name alone: a dot in a folder name says nothing about the kind.
    QString name = path;
    const int slash = int(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    if (slash >= 0) name = name.mid(slash + 1);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot < 0) return false;
    const QString suffix = name.mid(dot + 1).toUpper();
    return !suffix.isEmpty() && QString::fromLatin1(PictureSuffixes).split(QLatin1Char('|')).contains(suffix);
}

bool TOleContainer::openFile(const QString& path, bool) {
    if (!isPicture(path)) {
        // No document component on this platform.
        if (m_picture) m_picture->hide();
        return false;
    }
    const platform::LocalPath local = platform::mapServerPath(path.toStdString());
    if (local.path.empty() || local.device) return false;
    QImageReader reader(QString::fromStdString(local.path));
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) return false;
    if (!m_picture) {
        m_picture = new QLabel(this);
        m_picture->move(1, 1);
        m_picture->resize(size());
        m_picture->setAlignment(Qt::AlignLeft);
    }
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_picture->show();
    return true;
}

// The verb and in-place activation belong to the document component, which does not exist here.
void TOleContainer::doDefaultVerb() {
    if (!ensureComponent()) return;
}

void TOleContainer::allowInPlace(bool) {
    if (!ensureComponent()) return;
}

TOleContainerHook::TOleContainerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TOleContainer* TOleContainerHook::container() const { return qobject_cast<TOleContainer*>(m_widget.data()); }

QWidget* TOleContainerHook::createWidget() { return new TOleContainer(containerWidget()); }

void TOleContainerHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TOleContainer* c = container();
    switch (message->code) {
    case MESSAGE_ZR_OLEOPENFROMFILE::Code: {
        auto* m = static_cast<MESSAGE_ZR_OLEOPENFROMFILE*>(message);
        m->opened = c && c->openFile(toQString(m->file), m->flag1);
        return;
    }
    case MESSAGE_ZR_OLEDOVERDDEFAULT::Code:
        if (c) c->doDefaultVerb();
        return;
    case MESSAGE_ZR_OLEALLOWINPLACE::Code:
        if (c) c->allowInPlace(static_cast<MESSAGE_ZR_OLEALLOWINPLACE*>(message)->allowInPlace);
        return;
    default: TControlHook::ExecMessage(message);
    }
}

void registerOleContainerHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEOLECONTAINER::Code, hookCreator<TOleContainerHook>());
}
