#include "remote/hooks/resourcemanager.h"

#include "lib_base/assertion.h"
#include "lib_base/cformat.h"
#include "lib_base/qtext.h"
#include "remote/app/imagerepository.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

TResourceManager::TResourceManager(TTerminalMessageHook& session)
    : TMessageHook(1, static_cast<TMessageHook*>(&session)), m_session(session) {
    setConnection(session.connection());
}

void TResourceManager::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TImageRepository* images = imageRepository();
    switch (message->code) {
    case MESSAGE_ZR_SENDBMPBUFFER::Code: {
        auto* m = static_cast<MESSAGE_ZR_SENDBMPBUFFER*>(message);
        if (images)
            images->storeImage(reinterpret_cast<const char*>(m->bytes.bytes), static_cast<int>(m->bytes.size),
                               toQString(m->imageName), m->imageValue);
        break;
    }
    case MESSAGE_ZR_SETBMPFILENAME::Code:
        if (images) images->loadPixmap(&m_pixmap, toQString(static_cast<MESSAGE_ZR_SETBMPFILENAME*>(message)->fileName));
        emit bmpSetFileName();
        break;
    case MESSAGE_ZR_CSSDICTADD::Code: {
        auto* m = static_cast<MESSAGE_ZR_CSSDICTADD*>(message);
        if (images) images->cssDictionaryAdd(toQString(m->name), toQString(m->styleSheet));
        break;
    }
    case MESSAGE_ZR_GETIMPINF::Code: {
        auto* m = static_cast<MESSAGE_ZR_GETIMPINF*>(message);
        m->info1 = m->info2 = m->info3 = m->info4 = m->info5 = m->info6 = m->info7 = m->info8 = 0;
        break;
    }
    case MESSAGE_ZR_CHECKNEEDBMP::Code: {
        auto* m = static_cast<MESSAGE_ZR_CHECKNEEDBMP*>(message);
        m->needed = !(images && images->hasImage(toQString(m->imageName), m->imageValue));
        break;
    }
    case MESSAGE_ZR_GETBMPBUFFER::Code: {
        auto* m = static_cast<MESSAGE_ZR_GETBMPBUFFER*>(message);
        // The BMP file is made in memory: no temporary file under a guessable name.
        QPixmap probe;
        if (!images || !images->loadPixmap(&probe, toQString(m->imageName))) {
            char text[400];
            cSnprintf(text, sizeof text, "MESSAGE_ZR_GETBMPBUFFER Error: invalid resource name %s.", m->imageName.c_str());
            ThrowAssert(__FILE__, 595, text);
        }
        const QByteArray bmp = images->bmpData(toQString(m->imageName));
        if (bmp.size() < 1) ThrowAssert(__FILE__, 621, "MESSAGE_ZR_GETBMPBUFFER Error: invalid image size.");
        m->bytes.Assign(bmp.constData(), static_cast<uint32_t>(bmp.size()));
        break;
    }
    default: break;
    }
}

void TResourceManager::syncRltLogo(const QString& logoName) {
    // The sub-hook is made before the session has its connection: take it now.
    if (!connection()) setConnection(m_session.connection());
    auto* m = new MESSAGE_ZR_SYNCRLTLOGO(objectId());
    m->logo = fromQString(logoName);
    SendMessage(m);
}
