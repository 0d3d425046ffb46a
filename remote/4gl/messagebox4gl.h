#pragma once
// The 4GL program's modal questions: t4JSMessageBox shows a text with the program's own buttons
// and answers the caption of the one pressed (ZR_4GLWINBUTTON); `showFourGLMessage` is the plain
// message with one OK button (ZR_4GLWINMESSAGE). Both run a local event loop while the server waits.
#include "remote/app/eventfilter.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;

class t4JSMessageBox : public QDialog, public T4GLInputHolder {
    Q_OBJECT
public:
    explicit t4JSMessageBox(uint16_t id);

    // The program's hold of the person's keys: while it still holds keys typed before, a key
    // typed at the box goes behind them (the replay gives them to the box in their order). True
    // when the hold took the key.
    void setInputHold(std::function<bool(QEvent*)> hold) { m_hold = std::move(hold); }
    bool holdInputWhileBusy(QEvent* event) override { return m_hold && m_hold(event); }

    void addButton(const QString& caption);
    // Every backslash + n starts a new line; the text label is sized by the longest line and
    // reserves at least three lines.
    void setText(const QString& text);
    // The icon codes of messageBoxIconCode (0 no icon).
    void setIcon(int code);
    // The caption of the pressed button (empty until one is pressed).
    const QString& result() const { return m_result; }
    // Whether one of the program's buttons has answered it.
    bool answered() const { return m_answered; }
    // Whether a key typed ahead of the box is one it takes before it shows: a letter (its button's
    // answers it, another is nothing to it) or a modifier pressed on the way to one. Any other key
    // waits for the box on the screen.
    static bool takesTypedAhead(const QKeyEvent& key);
    void setDefault(const QString& caption) { m_default = caption; }
    QLabel* textLabel() const { return m_text; }
    // The part of the box that shows the text label: the label's size when the box fits its
    // screen, else what fits, the rest of the label scrolled.
    QScrollArea* textArea() const { return m_textArea; }
    QPushButton* button(int id) const;
    // Shows the box and waits until a button closes it.
    QString run();

public slots:
    void buttonClicked(int id);

protected:
    // Escape does not close the box: the program needs one of its answers.
    void keyPressEvent(QKeyEvent* event) override;
    // Nor does the window manager's close (Alt+F4, the title bar's button): it is none of the
    // program's answers, and an empty one would reach the server. A close from code still goes, and
    // so does the close of a box without buttons (the empty answer is the only one it has).
    void closeEvent(QCloseEvent* event) override;
    // A button's letter (its shortcut) clicks it at once, not when the toolkit's animation of the
    // press ends 100 ms on: the box stayed up that long, and what the person typed on meanwhile (the
    // menu's next option) went to the box and was lost.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();

    QString m_result, m_default;
    bool m_answered = false;
    QGroupBox* m_box;
    QButtonGroup* m_group;
    QLabel* m_text;
    QScrollArea* m_textArea;
    QLabel* m_icon;
    int64_t m_captionLength = 0;
    std::function<bool(QEvent*)> m_hold;
};

// The application's small "Aguarde...." window. Nothing in the client shows it; it is kept so that
// the program's screens hold the same widgets wherever they run.
class t4JSWaitWindow : public QDialog {
    Q_OBJECT
public:
    t4JSWaitWindow(QWidget* application, uint16_t id);
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

// ZR_4GLWINMESSAGE: a standard box with one OK button named "msgbox<okName>", run modally.
// `ended` runs as the box is closed, before anything read after the key or click that closed it.
void showFourGLMessage(const QString& title, const QString& text, int iconCode, const QString& okName,
                       const std::function<void()>& ended = {});
