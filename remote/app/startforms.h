#pragma once
// The two dialogs that settle how the client starts when the settings do not: the first-run
// dialog that writes a minimal client INI, and the start-parameters form.
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

class QLineEdit;
class QSpinBox;
class QLabel;
class TIniSettings;

class TCreateIniFileDialog : public QDialog {
    Q_OBJECT
public:
    // `iniPath` is where the client INI is written (the folder is made when missing). The fields
    // start with `server` and `port` when given (the command line's), else localhost and 5555.
    explicit TCreateIniFileDialog(const QString& iniPath, const QString& server = QString(), quint16 port = 0,
                                  QWidget* parent = nullptr);

    QLineEdit* serverEdit() const { return m_server; }
    QSpinBox* portBox() const { return m_port; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    const QString& iniPath() const { return m_path; }

public slots:
    // Checks the server text and writes the INI file; accepts the dialog when it was written.
    void saveConfig();

private:
    QString m_path;
    QLineEdit* m_server;
    QSpinBox* m_port;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Editable; typed text is not added to the list. A key press first reads the current item to the
// screen reader link.
class TParametersFormComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TParametersFormComboBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TParametersFormPushButton : public QPushButton {
    Q_OBJECT
public:
    TParametersFormPushButton(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TParametersForm : public QDialog {
    Q_OBJECT
public:
    TParametersForm();

    void showCentered();
    // True when start program, environment and connection are all filled in.
    bool isComplete() const;
    // Puts the choices into the application and, unless config/readonly is set, keeps them in
    // the per-user settings (the chosen value first, then the earlier ones).
    void applySettings();

    bool isReadOnly() const { return m_readOnly; }
    TParametersFormComboBox* programCombo() const { return m_program; }
    TParametersFormComboBox* environmentCombo() const { return m_environment; }
    TParametersFormComboBox* connectionCombo() const { return m_connection; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The combo's current text, then every other item of its list in order, joined with ",".
    static QString historyText(const QComboBox* combo);

public slots:
    void exec_textChanged(const QString& text);
    void paramEdit();

private:
    bool m_readOnly = false;
    TParametersFormComboBox* m_program;
    TParametersFormComboBox* m_environment;
    TParametersFormComboBox* m_connection;
    TParametersFormPushButton* m_ok;
    TParametersFormPushButton* m_cancel;
    TIniSettings* m_settings;
};

// Shows the start-parameters form centred and modally; true when it was accepted complete and its
// choices were applied.
bool showStartParametersForm();
