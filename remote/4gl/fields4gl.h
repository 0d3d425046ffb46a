#pragma once
// The 4GL field kinds besides the text field: a check box ("CHECK"), a radio group ("RADIO"), a
// clickable image ("BMP") and a text field with a small image button at its right ("FIELD_BMP").
// Each is a t4JSInputAbs driven by the input hook; each reports its state with the main window's
// setValue and turns clicks and keys into setFocusedID, setKey and submit. Check box and radio
// group take their values and labels from the field's configuration (the create message's extra
// text).
#include "remote/4gl/input4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/hooks/widget_links.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <vector>

class t4JSInputRadio;
class t4JSInputRadioList;

// Draws the 4GL focus frame: one pixel along the four edges in the inverse of the window colour,
// with the toolkit's 50 % dense pattern.
void paintFourGLFocusFrame(QWidget* widget);

class t4JSInputCheck : public QCheckBox, public t4JSInputAbs {
    Q_OBJECT
public:
    explicit t4JSInputCheck(const t4JSFieldArgs& args);

    const QString& checkedValue() const { return m_checked; }
    const QString& uncheckedValue() const { return m_unchecked; }

    void setValueText(const QString& text) override;
    void prepareInput() override { m_valueSent = false; }
    void initValue() override;
    void markUnchanged() override;
    QWidget* widget() const override { return const_cast<t4JSInputCheck*>(this); }
    char type() const override { return 'H'; }
    void setType(char) override {}
    void resizeToCells() override;
    bool autoNext() const override { return m_autoNext; }
    void setAutoNext(bool on) override { m_autoNext = on; }
    bool isReadOnly() const override { return !isEnabled(); }
    void setReadOnly(bool on) override { QWidget::setEnabled(!on); }
    void setEnabled(bool on) override;
    bool isInInput() const override { return m_inInput; }
    void setInInput(bool on) override { m_inInput = on; }
    void beginInput() override;
    void endInput() override;
    // "checked unchecked third": the words cut at blanks, "{}" empty; a third word names the label
    // between its braces and is the first value.
    void setConfig(const QString& text) override;
    void setUpdatesEnabled(bool on) override { QWidget::setUpdatesEnabled(on); }

public slots:
    void perform() { updateValue(isChecked()); }
    void updateValue(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_unchecked, m_checked, m_third;
    bool m_autoNext = false;
    bool m_inInput = true;
    bool m_valueSent = false;
    bool m_clickRecorded = false;
    bool m_clickState = false;
};

class t4JSInputRadioItem : public QRadioButton {
    Q_OBJECT
public:
    t4JSInputRadioItem(t4JSInputRadioList* list, const QString& value, const QString& label);
    const QString& value() const { return m_value; }
    const QString& label() const { return m_label; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_value, m_label;
    t4JSInputRadioList* m_list;
};

// The group box of a radio field, holding its items. It owns the radio field, which has no widget
// of its own: the field goes with its box.
class t4JSInputRadioList : public QGroupBox {
    Q_OBJECT
public:
    t4JSInputRadioList(QWidget* parent, t4JSInputRadio* radio, const QString& name);
    ~t4JSInputRadioList() override;

    t4JSInputRadio* radio() const { return m_radio; }
    QButtonGroup* group() const { return m_group; }
    const std::vector<QString>& values() const { return m_values; }
    std::vector<t4JSInputRadioItem*> items() const;
    t4JSInputRadioItem* item(int index) const;
    int indexOf(const QWidget* widget) const;
    void addItem(const QString& value, const QString& label);
    QString& pendingValue() { return m_pending; }
    t4JSInputRadioItem* current() const { return m_current.data(); }
    void setCurrent(t4JSInputRadioItem* item) { m_current = item; }
    // The first item of that value, checked; none: the checked one unchecked and no value pending.
    void selectByValue(const QString& value);
    // The item after (before) the current one takes the focus; past the last (first) the key
    // DOWN (UP) is submitted.
    void nextItem();
    void previousItem();
    // The radio field leaves the box's keeping (it is being deleted on its own).
    void releaseRadio() { (void)m_owned.release(); }

private:
    t4JSInputRadio* m_radio;
    std::unique_ptr<t4JSInputRadio> m_owned;
    QButtonGroup* m_group;
    std::vector<QString> m_values;
    QString m_pending;
    QPointer<t4JSInputRadioItem> m_current;
    QString m_name;
};

class t4JSInputRadio : public t4JSInputAbs {
public:
    explicit t4JSInputRadio(const t4JSFieldArgs& args);
    ~t4JSInputRadio() override;
    t4JSInputRadioList* list() const { return m_list.data(); }

    bool handleArrowKey(const QKeySequence& key) override;
    void setValueText(const QString& text) override;
    QString value() const override;
    void prepareInput() override;
    QWidget* widget() const override;
    char type() const override { return 'H'; }
    void setType(char) override {}
    void resizeToCells() override;
    void beginInput() override;
    void endInput() override;
    // Pairs of value and label, cut at blanks; a braced text ("{two words}") is one value or label.
    void setConfig(const QString& text) override;
    void bringToFront() override;
    // The box is going and takes the field with it.
    void forgetList() { m_list = nullptr; }

private:
    QPointer<t4JSInputRadioList> m_list;
};

class t4JSInputImage : public QLabel, public t4JSInputAbs, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &t4JSInputImage::clicked, hook, &TObjectHook::click, on);
    }
    explicit t4JSInputImage(const t4JSFieldArgs& args);

    void setValueText(const QString& text) override { m_value = text; }
    QWidget* widget() const override { return const_cast<t4JSInputImage*>(this); }
    char type() const override { return 'I'; }
    void setType(char) override {}
    void resizeToCells() override;
    void setImage(const QPixmap& pixmap) override;
    void setUpdatesEnabled(bool on) override { QWidget::setUpdatesEnabled(on); }
    void beginInput() override;
    void endInput() override;

signals:
    void clicked();

public slots:
    // The field's action key is submitted.
    void perform();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class t4JSInputFieldBmp;

// The small image button right of a field with a button: a click submits the field's action key.
class t4JSInputFieldBmpBtn : public QPushButton {
    Q_OBJECT
public:
    t4JSInputFieldBmpBtn(QWidget* parent, t4JSInputFieldBmp* field, const QString& name);
    t4JSInputFieldBmp* field() const { return m_field; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    t4JSInputFieldBmp* m_field;
};

// A text field with an image button at its right ("FIELD_BMP").
class t4JSInputFieldBmp : public t4JSInputText {
    Q_OBJECT
public:
    explicit t4JSInputFieldBmp(const t4JSFieldArgs& args);
    ~t4JSInputFieldBmp() override;
    t4JSInputFieldBmpBtn* button() const { return m_button.data(); }

    // The button follows the field: right of it, 11 x 19 pixels.
    void place() override;
    void resizeToCells() override;
    void setImage(const QPixmap& pixmap) override;
    void setReadOnly(bool on) override;
    void setEnabled(bool on) override;
    void beginInput() override;
    void endInput() override;
    void bringToFront() override;

public slots:
    // The field's action key is submitted.
    void perform();

private:
    void placeButton();
    void buttonFollowsInput();

    QPointer<t4JSInputFieldBmpBtn> m_button;
};

// Enters the makers of the check, radio, image, field-with-button and multi-line kinds for the
// input hook, and the prompt and array hooks in the component factory.
void register4GLFieldKinds();
