#pragma once
// The 4GL multi-line field: a text field whose line count is not 1, shown as a word-wrapping
// editor. It reports every change to the main window like the one-line field, but has no picture,
// no autonext action and no expansion. Its value is always plain text, and the lines x width
// limit holds for every change, typed or pasted.
#include "remote/4gl/input4gl.h"

#include <QTextEdit>

class t4JSMultiLineInputText : public QTextEdit, public t4JSInputAbs {
    Q_OBJECT
public:
    explicit t4JSMultiLineInputText(const t4JSFieldArgs& args);

    int maxCharacters() const { return m_maxChars; }

    bool handleArrowKey(const QKeySequence& key) override;
    void setValueText(const QString& text) override;
    QWidget* widget() const override { return const_cast<t4JSMultiLineInputText*>(this); }
    char type() const override { return m_type; }
    void setType(char type) override { m_type = type; }
    void setUpshift(char on) override { m_upshift = on; }
    bool upshift() const override { return m_upshift != 0; }
    void setDownshift(char on) override { m_downshift = on; }
    bool downshift() const override { return m_downshift != 0; }
    void setStoredFlag(char on) override { m_stored = on; }
    void resizeToCells() override;
    // Room for lines x width characters (the argument is not used).
    void setMaxLength(int) override { m_maxChars = lines() * fieldWidth(); }
    void setUpdatesEnabled(bool on) override { QWidget::setUpdatesEnabled(on); }
    bool autoNext() const override { return m_autoNext != 0; }
    void setAutoNext(bool on) override { m_autoNext = on; }
    bool isReadOnly() const override { return QTextEdit::isReadOnly(); }
    void setReadOnly(bool on) override { QTextEdit::setReadOnly(on); }
    void setEnabled(bool on) override { QWidget::setEnabled(on); }
    bool isInInput() const override { return m_inInput; }
    void setInInput(bool on) override { m_inInput = on; }
    void setBackgroundColor(const QColor& colour) override;
    void beginInput() override;
    void endInput() override;
    void copySelection() override;
    // The text cursor's column times (its block + 1): what the server has always been sent.
    int cursorProduct() const override;

signals:
    void returnPressed();

public slots:
    void setText();
    void focusRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void submitFromMainWindow();

    char m_upshift = 0, m_downshift = 0, m_stored = 0, m_autoNext = 0;
    int m_maxChars = 0;
    bool m_inInput = true;
};

// Enters the multi-line kind's maker for the input hook.
void register4GLMultiLineField();
