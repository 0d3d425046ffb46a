#include "remote/app/startforms.h"

#include "lib_base/appseam.h"
#include "lib_base/buildvariant.h"
#include "lib_base/clientutils.h"
#include "remote/app/builtinpictures.h"
#include "remote/app/inisettings.h"
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

QString branded(const char* text) { return QString::fromUtf8(brandedText(text).c_str()); }

bool brandB() {
    TApplication* app = application();
    return app && (app->flagsA() & TApplication::FlagBrandB);
}

// The picture at the top of both dialogs (from the built-in images when they are there).
QLabel* pictureLabel(QWidget* parent) {
    const TApplication* app = application();
    QString name = QStringLiteral("login_activex");
    if (brandB()) name = QStringLiteral("login_activex_forya");
    else if (app && (app->flagsA() & TApplication::FlagBrandWords)) name = QStringLiteral("login_activex_korva");
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QPixmap picture;
    if (loadStartupPicture(&picture, name)) {
        label->setPixmap(picture);
        label->setMaximumHeight(picture.height());
    } else {
        label->hide();
    }
    return label;
}

void whiteBackground(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setBrandIcon(QWidget* w) {
    QPixmap icon;
    if (loadStartupPicture(&icon, brandB() ? QStringLiteral("forya") : QStringLiteral("korva"))) {
        if (!icon.hasAlphaChannel()) icon.setMask(icon.createHeuristicMask());
        w->setWindowIcon(QIcon(icon));
    }
}

QPushButton* styleButton(QPushButton* button) {
    button->setMaximumWidth(100);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QGroupBox* groupWith(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(content);
    return box;
}

} // namespace

// ---- first-run dialog ----

TCreateIniFileDialog::TCreateIniFileDialog(const QString& iniPath, const QString& server, quint16 port,
                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint), m_path(iniPath) {
    setModal(true);
    setWindowTitle(trText("Parâmetros Iniciais"));
    whiteBackground(this);
    setBrandIcon(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    layout->addWidget(pictureLabel(this));
    auto* text = new QLabel(branded("O arquivo de configuração do Velmoran Derazu não foi\nencontrado.\n"
                                    "Preencha os campos abaixo para que as configurações \niniciais sejam armazenadas."),
                            this);
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(true);
    text->setFont(font);
    text->setWordWrap(true);
    layout->addWidget(text);

    // What the command line gave (-Z, -Y) is what the user is asked to confirm.
    m_server = new QLineEdit(server.isEmpty() ? QStringLiteral("localhost") : server, this);
    m_server->setMinimumHeight(22);
    m_server->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\S+")), m_server));
    layout->addWidget(groupWith(branded("Nome ou endereço TCP/IP do servidor Velmoran"), m_server, this));

    m_port = new QSpinBox(this);
    m_port->setMinimumHeight(22);
    m_port->setRange(1, 65535);
    m_port->setValue(port != 0 ? port : 5555);
    layout->addWidget(groupWith(branded("Porta TCP/IP de conexão do servidor Velmoran"), m_port, this));

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_ok = styleButton(new QPushButton(trText("&Ok"), this));
    m_cancel = styleButton(new QPushButton(trText("&Cancela"), this));
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    connect(m_ok, &QPushButton::clicked, this, &TCreateIniFileDialog::saveConfig);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TCreateIniFileDialog::saveConfig() {
    const QString server = m_server->text().trimmed();
    if (server.isEmpty()) {
        showCriticalDialog(this, branded("Informe corretamente o nome ou endereço TCP/IP do servidor Velmoran!"));
        return;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QString text = QStringLiteral("[config]\r\nlastmainprog=dolmadv\r\nenvserver=environment\r\n\r\n"
                                            "[drivers]\r\nactive=tcp\r\n\r\n[tcp]\r\nserver=%1\r\nport=%2\r\n")
                                 .arg(server)
                                 .arg(m_port->value());
        const QByteArray bytes = text.toUtf8();
        ok = file.write(bytes) == bytes.size() && file.commit();
        if (!ok) file.cancelWriting();
    }
    if (!ok) {
        showCriticalDialog(this, trText("Não foi possível gravar configurações no arquivo %1. Contacte o "
                                        "administrador do sistema.")
                                     .arg(m_path));
        return;
    }
    accept();
}

// ---- start-parameters form ----

TParametersFormComboBox::TParametersFormComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void TParametersFormComboBox::keyPressEvent(QKeyEvent* event) {
    vvLinkSend(currentText().toUtf8().constData());
    QComboBox::keyPressEvent(event);
}

TParametersFormPushButton::TParametersFormPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void TParametersFormPushButton::keyPressEvent(QKeyEvent* event) {
    vvLinkSend(text().remove(QLatin1Char('&')).toUtf8().constData());
    QPushButton::keyPressEvent(event);
}

TParametersForm::TParametersForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_settings(application() ? application()->iniSettings() : nullptr) {
    setObjectName(QStringLiteral("parametersForm"));
    setWindowTitle(QStringLiteral(" ") + trText("Parâmetros Iniciais"));
    whiteBackground(this);
    setBrandIcon(this);
    int height = 285;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    layout->addWidget(pictureLabel(this));
    TApplication* app = application();
    const bool remote = app && app->remoteSession();
    if (remote && isEarlierBuild()) {
        // The earlier build warns above the groups instead of pointing to the documentation.
        auto* warning = new QLabel(trText("Lumenfront não homologado para Metaframes"), this);
        warning->setObjectName(QStringLiteral("metaframesWarning"));
        warning->setAlignment(Qt::AlignCenter);
        warning->setStyleSheet(QStringLiteral("QLabel{font: bold; color: yellow; background-color: red;}"));
        layout->addWidget(warning);
        height += 13;
    }
    m_program = new TParametersFormComboBox(this);
    m_connection = new TParametersFormComboBox(this);
    m_environment = new TParametersFormComboBox(this);
    layout->addWidget(groupWith(trText("Programa inicial"), m_program, this));
    layout->addWidget(groupWith(trText("Comunicação no cliente"), m_connection, this));
    layout->addWidget(groupWith(trText("Ambiente no servidor"), m_environment, this));
    if (remote && !isEarlierBuild()) {
        layout->addWidget(new QLabel(trText("*Uso com Metaframes, acesse a documentação do Lumenfront"), this));
        height += 13;
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_ok = new TParametersFormPushButton(trText("&Ok"), this);
    m_cancel = new TParametersFormPushButton(trText("&Cancela"), this);
    styleButton(m_ok)->setDefault(true);
    styleButton(m_cancel);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, height);

    if (vvLinkFound()) {
        for (QComboBox* c : {static_cast<QComboBox*>(m_program), static_cast<QComboBox*>(m_environment),
                             static_cast<QComboBox*>(m_connection)}) {
            connect(c, &QComboBox::currentTextChanged, this, &TParametersForm::exec_textChanged);
            connect(c, &QComboBox::textActivated, this, &TParametersForm::exec_textChanged);
            connect(c, &QComboBox::textHighlighted, this, &TParametersForm::exec_textChanged);
        }
    }
    auto fill = [](QComboBox* combo, const QString& value) {
        const QStringList items = value.isEmpty() ? QStringList() : value.split(QLatin1Char(','));
        combo->addItems(items);
        if (!items.isEmpty()) combo->setCurrentText(items.first());
    };
    if (app) {
        fill(m_program, app->mainProgram());
        fill(m_environment, app->environment());
        fill(m_connection, app->connectionName());
    }
    m_readOnly = m_settings && m_settings->readBool(QStringLiteral("config"), QStringLiteral("readonly"), false);
    if (m_readOnly) {
        m_program->setEnabled(false);
        m_environment->setEnabled(false);
        m_connection->setEnabled(false);
    }
    for (QComboBox* c : {static_cast<QComboBox*>(m_program), static_cast<QComboBox*>(m_environment),
                         static_cast<QComboBox*>(m_connection)})
        c->setFixedHeight(c->sizeHint().height());
}

void TParametersForm::showCentered() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

bool TParametersForm::isComplete() const {
    return !m_program->currentText().isEmpty() && !m_environment->currentText().isEmpty() &&
           !m_connection->currentText().isEmpty();
}

QString TParametersForm::historyText(const QComboBox* combo) {
    const QString current = combo->currentText();
    QString out = current;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) != current) out += QLatin1Char(',') + combo->itemText(i);
    return out;
}

void TParametersForm::applySettings() {
    TApplication* app = application();
    if (!app) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    app->setEnvironment(m_environment->currentText());
    app->setMainProgram(m_program->currentText());
    const QString connection = m_connection->currentText();
    if (connection != app->connectionName()) {
        app->setConnectionName(connection);
        if (m_settings) {
            app->setServer(m_settings->readString(connection, QStringLiteral("server")));
            const int port = m_settings->readInt(connection, QStringLiteral("port"), -1);
            app->setPort((port >= 1 && port <= 65535) ? static_cast<quint16>(port) : 0);
            app->setSecure(m_settings->readSwitch(connection, QStringLiteral("secureconnection"), false));
        }
    }
    if (m_settings && static_cast<qint16>(m_settings->readInt(connection, QStringLiteral("brokerproxy"), -1)) == 1)
        app->startBrokerProxy();
    if (!m_readOnly && m_settings) {
        m_settings->writeUserValue(QStringLiteral("config"), QStringLiteral("lastmainprog"), historyText(m_program));
        m_settings->writeUserValue(QStringLiteral("config"), QStringLiteral("envserver"), historyText(m_environment));
        m_settings->writeUserValue(QStringLiteral("drivers"), QStringLiteral("active"), historyText(m_connection));
        m_settings->closeUserFile();
    }
    QGuiApplication::restoreOverrideCursor();
}

void TParametersForm::exec_textChanged(const QString& text) { vvLinkSend(text.toUtf8().constData()); }

void TParametersForm::paramEdit() {}

bool showStartParametersForm() {
    TParametersForm form;
    form.showCentered();
    if (form.exec() == QDialog::Accepted && form.isComplete()) {
        form.applySettings();
        return true;
    }
    return false;
}
