#pragma once
// A field's help from the server: the help balloon (a small yellow pop-up beside the focused control
// with a help text and, when given, a validation text to switch to) and the help dialog (a problem
// and a solution text, ZR_SHOWHELPDLG, answered only when the user closes it). F1 in either asks
// the session for the program's help.
#include "remote/messages/message_hook.h"
#include "remote/windows/modalrequests.h"
#include "remote/windows/tdialog.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTextEdit>

#include <functional>

class QAbstractButton;
class QToolButton;
class TTerminalMessageHook;

// The standard buttons (the close button of the help dialog is of type 1). The standard-button
// control registers its maker here; until then type 1 is a TButton captioned "&Ok".
using TStandardButtonMaker = std::function<QAbstractButton*(int type, QWidget* parent)>;
void setStandardButtonMaker(TStandardButtonMaker maker);
QAbstractButton* makeStandardButton(int type, QWidget* parent);

class THelpBaloon : public QDialog {
    Q_OBJECT
public:
    explicit THelpBaloon(QWidget* anchor);

    // Fills the balloon, moves it to its place and runs it modally.
    void showHelp(const QString& title, const QStringList& helpLines, const QStringList& validationLines);
    // Fills the balloon without showing it.
    void setContents(const QString& title, const QStringList& helpLines, const QStringList& validationLines);
    // The balloon's top-left point: the first of the places beside the anchor (below, above, right
    // at the top, right at the bottom, left at the bottom, above and left) whose balloon lies
    // strictly inside the desktop (0, 0, desktop size); centred on it when none does.
    static QPoint placementPoint(const QRect& anchorGlobal, const QSize& balloon, const QSize& desktop);
    QPoint placementPoint() const;

    QToolButton* switchButton() const { return m_switch; }
    QLabel* titleLabel() const { return m_title; }
    QTextEdit* textView() const { return m_view; }
    bool helpShown() const { return m_helpShown; }

signals:
    void f1pressed();

public slots:
    void onClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_switch;
    QLabel* m_spare;
    QLabel* m_title;
    QTextEdit* m_view;
    QPointer<QWidget> m_anchor;
    QString m_help;
    QString m_validation;
    bool m_helpShown = true;
};

class THelpDialogText : public QTextEdit {
    Q_OBJECT
public:
    explicit THelpDialogText(QWidget* parent);
};

class THelpDialogLabel : public QLabel {
    Q_OBJECT
public:
    THelpDialogLabel(const QFont& font, const QString& text, QWidget* parent);
};

class THelpDialog : public TDialog {
    Q_OBJECT
public:
    explicit THelpDialog(QWidget* parent);

    void setContents(const QString& caption, const QStringList& problemLines, const QStringList& solutionLines);
    QString problemText() const;
    QString solutionText() const;
    QAbstractButton* closeButton() const { return m_close; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void f1pressed();

public slots:
    void onClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    THelpDialogText* m_problem;
    THelpDialogText* m_solution;
    QAbstractButton* m_close;
};

// What the screen reader is told of a help dialog; an empty part says there is no information.
QString helpScreenReaderText(const QString& problem, const QString& solution);

class THelpDialogTextHook : public TMessageHook {
    Q_OBJECT
public:
    THelpDialogTextHook(uint16_t id, TTerminalMessageHook* session);
    ~THelpDialogTextHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    std::vector<QDialog*> openDialogs() const { return m_requests.boxes(); }

public slots:
    void exec_queryCloseDialog(int result, bool& allow, bool& deleteOnClose);
    void onSingleShot();

private:
    TTerminalMessageHook* m_session;
    TModalRequests m_requests;
    QPointer<THelpDialog> m_last;
};
