#pragma once
// The OLE container (ZR_CREATEOLECONTAINER): shows a picture file inside a form. Embedded documents
// of other programs (OLE) do not exist on this platform: opening one answers false, and the verb and
// in-place messages do nothing. Pictures need no component and are drawn here.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QFrame>

class QLabel;

class TCustomOleContainer : public QFrame, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TCustomOleContainer::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    explicit TCustomOleContainer(QWidget* parent);

signals:
    void dlbclicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TOleContainer : public TCustomOleContainer {
    Q_OBJECT
public:
    // The picture suffixes, matched against the last suffix of the name in upper case.
    static constexpr const char* PictureSuffixes = "JPG|JPEG|GIF|PNG|BMP";

    explicit TOleContainer(QWidget* parent) : TCustomOleContainer(parent) {}

    // The document component: absent here, so always false.
    bool ensureComponent() { return false; }
    // A picture (by its last suffix) is shown and answers true when it could be read; a document
    // answers false. The server path goes through the platform's path mapping.
    bool openFile(const QString& path, bool flag);
    void doDefaultVerb();
    void allowInPlace(bool on);
    static bool isPicture(const QString& path);
    QLabel* pictureLabel() const { return m_picture; }

private:
    QLabel* m_picture = nullptr;
};

class TOleContainerHook : public TControlHook {
    Q_OBJECT
public:
    TOleContainerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    TOleContainer* container() const;
};

// Enters the OLE container hook in the component factory's table.
void registerOleContainerHooks();
