// Dialogs: top-level and in-workspace placement, the close veto, the modal loop and the deletion
// after it, and the server dialog's window behaviour.
#include "windowstest.h"

#include "remote/windows/tdialog.h"
#include "remote/windows/windowstyle.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct DialogTest : ::testing::Test {
    TApplication& app = testApp();
    void SetUp() override { app.setMainWindow(nullptr); }
    void TearDown() override { app.setMainWindow(nullptr); }
};

TEST_F(DialogTest, TopLevelBoundsWaitForTheShow) {
    TDialog framed(nullptr, dialogFlagsForStyle(winstyle::Caption | winstyle::SysMenu));
    EXPECT_EQ(app.mainWindow(), nullptr);  // a dialog of the client's own never is the main window
    EXPECT_FALSE(framed.isInWorkspace());
    EXPECT_EQ(framed.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(framed.contentsMargins(), QMargins(1, 1, 1, 1));
    EXPECT_TRUE(framed.dialogFlags() & TDialog::FlagNotShown);
    framed.setBounds(10, 20, 300, 200, false);
    EXPECT_EQ(framed.storedBounds(), QRect(QPoint(10, 20), QPoint(309, 219)));
    // no frame decorations here and no visual themes: the title-bar allowance stays in the formula
    EXPECT_EQ(framed.geometry(), QRect(10, 38, 300, 195));

    TDialog frameless(nullptr, dialogFlagsForStyle(winstyle::Popup | winstyle::Caption));
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_FALSE(frameless.hasFrame());
    EXPECT_EQ(frameless.contentsMargins(), QMargins(0, 0, 0, 0));
    frameless.setBounds(10, 20, 300, 200, false);
    EXPECT_EQ(frameless.geometry(), QRect(10, 20, 300, 200));
    frameless.setBounds(5, 6, 70, 80, true);
    EXPECT_EQ(frameless.geometry(), QRect(5, 6, 70, 80));
    // the maximize request is for dialogs inside a workspace only
    frameless.setMaximizePending();
    EXPECT_FALSE(frameless.dialogFlags() & TDialog::FlagMaximizePending);
}

TEST_F(DialogTest, InsideAWorkspace) {
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    TDialog* dialog = new TDialog(&area, dialogFlagsForStyle(winstyle::Caption) | Qt::Dialog);
    EXPECT_TRUE(dialog->isInWorkspace());
    EXPECT_EQ(dialog->workspace(), &area);
    ASSERT_NE(dialog->subWindow(), nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_NE(app.mainWindow(), dialog);
    EXPECT_TRUE(dialog->dialogFlags() & TDialog::FlagCentre);  // framed inside a workspace
    dialog->setMinimumSize(50, 60);  // ignored before the show
    EXPECT_EQ(dialog->subWindow()->minimumSize(), QSize(0, 0));
    dialog->setBounds(0, 0, 200, 100, false);
    app.registerDialogOwner(&area);
    dialog->showDialog();
    EXPECT_TRUE(dialog->isActivated());
    // centred in the area: (599 / 2 - 200 / 2, 399 / 2 - 100 / 2)
    EXPECT_EQ(dialog->storedBounds().topLeft(), QPoint(199, 149));
    EXPECT_EQ(dialog->subWindow()->geometry(), QRect(199, 149, 200, 100));
    dialog->setMinimumSize(50, 60);
    EXPECT_EQ(dialog->subWindow()->minimumSize(), QSize(50, 60));
    const QPointer<QMdiSubWindow> frame = dialog->subWindow();
    // minimized, the sub-window hides the dialog itself and stays, as its icon
    frame->showMinimized();
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_TRUE(frame->isVisible());
    frame->showNormal();
    EXPECT_TRUE(dialog->isVisible());
    dialog->accept();
    EXPECT_FALSE(dialog->isActivated());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // the sub-window leaves the screen with its dialog, and goes when the dialog goes
    EXPECT_TRUE(frame->isHidden());
    delete dialog;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    app.unregisterDialogOwner(&area);
}

TEST_F(DialogTest, MaximizedInsideAWorkspace) {
    QMdiArea area;
    area.resize(500, 300);
    area.show();
    auto* dialog = new TDialog(&area, dialogFlagsForStyle(winstyle::Popup));
    dialog->setMaximizePending();
    dialog->showDialog();
    EXPECT_EQ(dialog->storedBounds(), QRect(0, 0, 497, 299));
}

TEST_F(DialogTest, StackedDialogsBlockWhatLiesBelow) {
    QMdiArea area;
    area.resize(500, 300);
    area.show();
    app.registerDialogOwner(&area);
    auto* lower = new TDialog(&area, Qt::Dialog);
    auto* lowerChild = new QWidget(lower);
    lower->showDialog();
    EXPECT_FALSE(app.isWidgetBlocked(lowerChild));
    auto* upper = new TDialog(&area, Qt::Dialog);
    upper->showDialog();
    EXPECT_TRUE(app.isWidgetBlocked(lowerChild));
    upper->accept();
    EXPECT_FALSE(app.isWidgetBlocked(lowerChild));
    // The lower dialog goes with its sub-window while the upper one stands over it again (the
    // sub-window deleted first, as when its workspace goes): it leaves the stack, its frame's tree
    // is unblocked while the frame deletes its children, and the upper dialog stays.
    auto* upperChild = new QWidget(upper);
    upper->showDialog();
    EXPECT_TRUE(app.isWidgetBlocked(lowerChild));
    const QPointer<TDialog> gone(lower);
    delete lower->subWindow();
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(app.isWidgetBlocked(upperChild));
    EXPECT_TRUE(upper->isActivated());
    app.unregisterDialogOwner(&area);
}

TEST_F(DialogTest, CloseVetoKeepsTheDialogOpen) {
    TDialog dialog(nullptr, Qt::Dialog);
    app.setMainWindow(&dialog);
    dialog.show();
    bool refuse = true;
    int asked = 0;
    QObject::connect(&dialog, &TDialog::queryCloseDialog, [&](int result, bool& allow, bool&) {
        ++asked;
        EXPECT_EQ(result, 3);
        if (refuse) allow = false;
    });
    dialog.done(3);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(app.mainWindow(), &dialog);
    refuse = false;
    dialog.done(3);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 3);
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_EQ(asked, 2);
}

TEST_F(DialogTest, ModalDialogIsDeletedAfterItsLoop) {
    QPointer<TDialog> dialog = new TDialog(nullptr, Qt::Dialog);
    dialog->setBounds(0, 0, 120, 80, false);
    QTimer::singleShot(0, dialog.data(), [&] {
        EXPECT_TRUE(dialog->isVisible());
        dialog->accept();
    });
    EXPECT_EQ(dialog->showDialog(), QDialog::Accepted);
    ASSERT_FALSE(dialog.isNull());  // deleted later, once the loop has returned
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

// A server dialog without a parent, before any form, is the program's main window (the first of
// two: the second is not); one with a parent never is.
TEST_F(DialogTest, AServerDialogWithoutParentIsTheFirstMainWindow) {
    TEventBuffer buffer;
    FakeWindowHook hook(&buffer, 12);
    QWidget owner;
    {
        TModalDialog owned(&hook, &owner, Qt::Dialog);
        EXPECT_EQ(app.mainWindow(), nullptr);
    }
    {
        TModalDialog first(&hook, nullptr, Qt::Dialog);
        TModalDialog second(&hook, nullptr, Qt::Dialog);
        EXPECT_EQ(app.mainWindow(), &first);
    }
    EXPECT_EQ(app.mainWindow(), nullptr);
}

TEST_F(DialogTest, ServerDialogWindowBehaviour) {
    TEventBuffer buffer;
    FakeWindowHook hook(&buffer, 12);
    QWidget owner;
    auto* dialog = new TModalDialog(&hook, &owner, dialogFlagsForStyle(winstyle::ModalFrame | winstyle::SysMenu));
    EXPECT_EQ(dialog->windowTitle(), "Sessao");
    EXPECT_TRUE(dialog->isServerDialog());
    auto* child = new TDialog(dialog, Qt::Dialog);
    child->show();
    QSignalSpy sysClose(dialog, &TModalDialog::onSysClose);
    QSignalSpy closed(dialog, &TModalDialog::onClose);
    dialog->show();
    hook.input.blockInput(false, "start");
    dialog->close();
    EXPECT_EQ(sysClose.count(), 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(child->isVisible());  // child dialogs are accepted along
    dialog->requestClose();
    EXPECT_EQ(closed.count(), 1);
    delete dialog;
}

}  // namespace
