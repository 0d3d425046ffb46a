// The open/save dialog through a real session against the test server: ZR_CREATEOPENSAVE makes the
// hook through the component factory, ZR_EXECUTEGETFILE opens the dialog, which asks the server for
// its folders and files (ZR_REQUESTRMTDIR / ZR_REQUESTRMTFILES, decoded by the server's codec) and
// is answered (accepted, path) only when it closes. Busy handling against scripted delays.
#include "robot.h"
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/opensave.h"
#include "remote/controls/registration.h"
#include "remote/controls/sbutton.h"
#include "remote/controls/tsay.h"
#include "remote/entry/registration.h"
#include "tests/server/demo.h"
#include "remote/windows/messagebox.h"
#include "tests/support/wirecodes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QAbstractButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_opensave_session_test {

namespace {

namespace f = ts::f;

constexpr uint16_t kHook = 441;

struct Request {
    std::string masks = "Textos (*.txt)|*.txt|Todos|*.*";
    int defaultMask = 1;
    std::string title;
    std::string initial;
    bool open = true;
    int options = 0;
    std::string roots = "DADOS";
};

// The server's folders and files: "root|folder" -> answer; files keyed by "root|folder+mask".
struct ServerTree {
    std::map<std::string, std::string> dirs, files;
    std::atomic<int> filesDelayMs{0};
};

struct DialogRun {
    Responder responder;
    ServerTree tree;
    std::atomic<bool> answered{false};
    std::atomic<int> malformed{0};
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;

    explicit DialogRun(const Request& r, ServerTree* contents = nullptr) {
        registerControlHooks();
        if (contents) {
            tree.dirs = contents->dirs;
            tree.files = contents->files;
            tree.filesDelayMs = contents->filesDelayMs.load();
        }
        const std::vector<ts::Message> start{
            {1, wire::ZR_CREATEOPENSAVE, {f::HandleC(kHook), f::HandleC(0)}},
            {kHook,
             wire::ZR_EXECUTEGETFILE,
             {f::String(r.masks), f::Int(r.defaultMask), f::String(r.title), f::String(r.initial), f::Boolean(r.open),
              f::Int(r.options), f::String(r.roots)}}};
        server = std::make_unique<ts::Server>(
            responder.script(start, [this](ts::Session& s, const ts::Message& m, bool& done) {
                if (m.objectId != kHook) return false;
                if (m.code == wire::ZR_REQUESTRMTDIR || m.code == wire::ZR_REQUESTRMTFILES) {
                    // byte for byte: two Strings and nothing else
                    const std::string body = responder.transcript.lastBody();
                    const auto fields = ts::decodeFields(body, ts::parseKinds("String String"));
                    if (ts::encodeMessage({m.objectId, m.code, fields}).substr(4) != body) ++malformed;
                    const std::string key = fields.at(0).bytes + "|" + fields.at(1).bytes;
                    auto& table = m.code == wire::ZR_REQUESTRMTDIR ? tree.dirs : tree.files;
                    if (m.code == wire::ZR_REQUESTRMTFILES && tree.filesDelayMs > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(tree.filesDelayMs.load()));
                    auto it = table.find(key);
                    s.sendPack({{kHook,
                                 wire::ZR_RETURN,
                                 {f::String(it == table.end() ? std::string() : it->second)}}});
                    return true;
                }
                if (m.code == wire::ZR_RETURN) {
                    answered = true;
                    s.sendPack({{1, wire::ZR_QUIT, {}}});
                    done = true;
                }
                return false;
            }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
    }

    TRemoteOpenSaveHook* hook() { return hookOf<TRemoteOpenSaveHook>(*client, kHook); }
    TRemoteOpenSave* dialog() {
        TRemoteOpenSaveHook* h = hook();
        TRemoteOpenSave* d = h ? h->dialog() : nullptr;
        return d && d->isVisible() ? d : nullptr;
    }
    const Transcript& transcript() const { return responder.transcript; }
    // The requests of a code the server saw, as "root|folder".
    std::vector<std::string> requests(uint16_t code) const {
        std::vector<std::string> out;
        const Transcript& t = transcript();
        for (int i = t.find(code, kHook); i >= 0; i = t.find(code, kHook, i + 1)) {
            auto fields = t.fields(i, "String String");
            out.push_back(fields.at(0).bytes + "|" + fields.at(1).bytes);
        }
        return out;
    }
    // The answer of ZR_EXECUTEGETFILE once the session has ended.
    std::pair<bool, std::string> answer() {
        EXPECT_TRUE(pumpUntil([&] { return client->ended(); }, 10s)) << server->wait(1s).text();
        const Transcript& t = transcript();
        const int at = t.find(wire::ZR_RETURN, kHook);
        if (at < 0) return {false, "<no answer>"};
        auto fields = t.fields(at, "Boolean String");
        ts::Result r = server->wait(5s);
        EXPECT_TRUE(r.ok) << r.text();
        return {fields.at(0).integer != 0, fields.at(1).bytes};
    }
};

// Closes the warning boxes as they show (the newest first), noting title and text, until `count`
// were seen.
using Seen = std::vector<std::pair<QString, QString>>;
Robot::Step closeWarnings(Seen& seen, size_t count) {
    return [&seen, count] {
        auto boxes = Robot::shown<TMessageBox>();
        if (!boxes.empty()) {
            seen.emplace_back(boxes.back()->windowTitle(), boxes.back()->textLabel()->text());
            boxes.back()->firstButton()->click();
        }
        return seen.size() >= count;
    };
}

QStringList labels(QTreeWidgetItem* parent) {
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
    return out;
}

QStringList fileNames(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The dialog's texts and parts, the server's levels opened down to the initial folder (a root
// whose name merely contains the wanted one is not taken), the overflow warnings with their
// counts, and several files answered joined by " | " only when the dialog closes.
TEST(OpenSaveSession, ServerFoldersDownToTheInitialFolderAndSeveralFiles) {
    ServerTree contents;
    contents.dirs = {{"XDADOS|", "a"},
                     {"DADOS|", "a|xa|#OVERFLOW#"},
                     {"DADOS|a\\", "b"},
                     {"DADOS|a\\b\\", ""}};
    contents.files = {{"DADOS|a\\b\\*.txt", "um.txt|dois.txt|tres.txt|#OVERFLOW#"},
                      {"DADOS|a\\b\\*.*", "um.txt|dois.txt|tres.txt|x.doc"}};
    Request r;
    r.roots = "XDADOS|DADOS";
    r.initial = "dados\\A\\b\\";
    r.options = TRemoteOpenSave::ExtendedSelection;
    DialogRun run(r, &contents);
    QPointer<TRemoteOpenSave> d;
    Seen warnings;
    Robot robot;
    robot.then([&] { return (d = run.dialog()) != nullptr; })
        .then(closeWarnings(warnings, 2))
        .then([&] {
            if (d->fileList()->count() != 3 || d->pending() != 0) return false;
            // nothing answered while the dialog is open
            EXPECT_EQ(run.transcript().count(wire::ZR_RETURN, kHook), 0);
            EXPECT_EQ(run.client->session->mainHook(), run.hook());
            EXPECT_EQ(run.hook()->widget(), d.data());
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Abrir arquivo"));
            EXPECT_EQ(d->size(), QSize(443, 319));
            EXPECT_EQ(d->nameLabel()->text(), QStringLiteral("Nome do arquivo:"));
            EXPECT_EQ(d->maskLabel()->text(), QStringLiteral("Listar apenas os arquivos do tipo:"));
            EXPECT_EQ(d->nameEdit()->maxLength(), 260);
            EXPECT_EQ(d->upButton()->toolTip(), QStringLiteral("Recua um nível"));
            EXPECT_EQ(d->homeButton()->toolTip(), QStringLiteral("Recuar tudo"));
            EXPECT_EQ(d->refreshButton()->toolTip(), QStringLiteral("Atualizar dados"));
            EXPECT_FALSE(d->upButton()->icon().isNull());
            EXPECT_EQ(d->okButton()->type(), 1);
            EXPECT_EQ(d->cancelButton()->type(), 2);
            EXPECT_EQ(d->tree()->headerItem()->text(0), QStringLiteral("Diretórios"));
            EXPECT_TRUE(d->tree()->isColumnHidden(1));
            EXPECT_EQ(d->maskCombo()->count(), 2);
            EXPECT_EQ(d->maskCombo()->currentText(), QStringLiteral("Textos (*.txt)"));
            EXPECT_EQ(d->maskCombo()->maximumWidth(), 240);
            EXPECT_EQ(d->fileList()->minimumWidth(), 200);
            EXPECT_EQ(d->fileList()->selectionMode(), QAbstractItemView::ExtendedSelection);
            QTreeWidgetItem* x = d->tree()->topLevelItem(0);
            QTreeWidgetItem* dados = d->tree()->topLevelItem(1);
            EXPECT_EQ(x->text(0), QStringLiteral(" [XDADOS]"));
            EXPECT_EQ(x->text(1), QStringLiteral("XDADOS\\"));
            EXPECT_EQ(x->childCount(), 0);  // never asked for
            EXPECT_EQ(dados->text(0), QStringLiteral(" [DADOS]"));
            EXPECT_EQ(labels(dados), (QStringList{"a", "xa"}));
            QTreeWidgetItem* b = d->findItem(QStringLiteral("DADOS\\a\\b\\"));
            EXPECT_EQ(d->tree()->currentItem(), b);
            EXPECT_EQ(d->remainingDepth(), 0);
            EXPECT_EQ(fileNames(d->fileList()), (QStringList{"dois.txt", "tres.txt", "um.txt"}));
            EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("DADOS\\a\\b\\"));
            EXPECT_FALSE(d->okButton()->isEnabled());
            // the other mask lists every file again
            d->maskCombo()->setCurrentIndex(1);
            emit d->maskCombo()->activated(1);
            return true;
        })
        .then([&] {
            if (d->fileList()->count() != 4) return false;
            d->maskCombo()->setCurrentIndex(0);
            emit d->maskCombo()->activated(0);
            return true;
        })
        .then(closeWarnings(warnings, 3))
        .then([&] {
            if (d->fileList()->count() != 3) return false;
            d->fileList()->setCurrentRow(0);
            EXPECT_TRUE(d->okButton()->isEnabled());
            EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("DADOS\\a\\b\\dois.txt"));
            d->fileList()->item(2)->setSelected(true);
            d->okButton()->click();
            return true;
        });
    const auto [accepted, path] = run.answer();
    EXPECT_TRUE(robot.finished());
    EXPECT_TRUE(accepted);
    EXPECT_EQ(path, "DADOS\\a\\b\\dois.txt | DADOS\\a\\b\\um.txt");
    const std::pair<QString, QString> folders{
        QStringLiteral("Limite de pastas alcançado!"),
        QStringLiteral("O limite de subpastas foi alcançado para essa pasta!\nListando somente 2 subpastas.")};
    const std::pair<QString, QString> files{
        QStringLiteral("Limite de arquivos alcançado!"),
        QStringLiteral("O limite de arquivos foi alcançado para essa pasta!\nListando somente 3 arquivos.")};
    // the file list's box may open inside the folder box's loop: the order depends on timing
    ASSERT_EQ(warnings.size(), 3u);
    std::vector<std::pair<std::string, std::string>> seen, wanted;
    for (auto& w : warnings)
        // the box wraps long lines
        seen.emplace_back(w.first.toStdString(), w.second.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).toStdString());
    for (const auto* w : {&files, &folders, &files}) wanted.emplace_back(w->first.toStdString(), w->second.toStdString());
    std::sort(seen.begin(), seen.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(seen, wanted);
    EXPECT_EQ(run.malformed, 0);
    EXPECT_EQ(run.requests(wire::ZR_REQUESTRMTDIR),
              (std::vector<std::string>{"DADOS|", "DADOS|a\\", "DADOS|a\\b\\"}));
    EXPECT_EQ(run.requests(wire::ZR_REQUESTRMTFILES),
              (std::vector<std::string>{"DADOS|a\\b\\*.txt", "DADOS|a\\b\\*.*", "DADOS|a\\b\\*.txt"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Save mode without an initial folder opens the root "SERVIDOR"; a mask without wildcards is the
// fixed name shown after the folder and answered; Cancel in another request answers false.
TEST(OpenSaveSession, SaveModeOpensTheServerRootAndAnswersTheFixedName) {
    ServerTree contents;
    contents.dirs = {{"SERVIDOR|", "logs"}};
    contents.files = {{"SERVIDOR|logs\\config.ini", "config.ini"}};
    Request r;
    r.masks = "Configura\xe7\xe3o|config.ini|sem par";  // 8-bit text, as the server sends it
    r.defaultMask = 9;
    r.open = false;
    r.roots = "SERVIDOR";
    r.title = "Gravar configura\xe7\xe3o";
    DialogRun run(r, &contents);
    QPointer<TRemoteOpenSave> d;
    Robot robot;
    robot.then([&] { return (d = run.dialog()) != nullptr && d->tree()->topLevelItem(0)->childCount() == 1; })
        .then([&] {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Gravar configuração"));
            EXPECT_EQ(d->okButton()->toolTip(), QStringLiteral("Salvar"));
            EXPECT_EQ(d->maskCombo()->count(), 1);  // the unpaired description is skipped
            EXPECT_EQ(d->maskCombo()->currentIndex(), 0);
            EXPECT_EQ(d->fixedFileName(), QStringLiteral("config.ini"));
            EXPECT_EQ(d->tree()->currentItem(), d->tree()->topLevelItem(0));
            QTreeWidgetItem* logs = d->tree()->topLevelItem(0)->child(0);
            d->tree()->setCurrentItem(logs);
            EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("SERVIDOR\\logs\\config.ini"));
            return true;
        })
        .then([&] {
            if (d->fileList()->count() != 1 || d->pending() != 0) return false;
            d->fileList()->setCurrentRow(0);
            d->okButton()->click();
            return true;
        });
    const auto [accepted, path] = run.answer();
    EXPECT_TRUE(robot.finished());
    EXPECT_TRUE(accepted);
    EXPECT_EQ(path, "SERVIDOR\\logs\\config.ini");
    EXPECT_EQ(run.requests(wire::ZR_REQUESTRMTDIR).front(), "SERVIDOR|");
}

TEST(OpenSaveSession, CancelAnswersNotAccepted) {
    Request r;
    r.roots = "";
    DialogRun run(r);
    Robot robot;
    robot.then([&] {
        TRemoteOpenSave* d = run.dialog();
        if (!d) return false;
        EXPECT_EQ(d->tree()->topLevelItemCount(), 0);  // no roots, no drives asked for
        EXPECT_TRUE(d->serverRoots().isEmpty());
        d->cancelButton()->click();
        return true;
    });
    const auto [accepted, path] = run.answer();
    EXPECT_TRUE(robot.finished());
    EXPECT_FALSE(accepted);
    EXPECT_EQ(path, "");
}

// Busy handling: an answer within 100 ms never disables the dialog; a slow one disables it with
// the wait cursor until it is in; with a fixed folder the tree and buttons stay disabled after.
TEST(OpenSaveSession, SlowFileAnswersDisableTheDialogUntilTheyAreIn) {
    ServerTree contents;
    contents.dirs = {{"DADOS|", "a"}};
    contents.files = {{"DADOS|*.*", "um.txt"}, {"DADOS|a\\*.*", "dois.txt"}};
    Request r;
    r.masks = "";
    r.initial = "DADOS";
    r.options = TRemoteOpenSave::FixedFolder;
    DialogRun run(r, &contents);
    QPointer<TRemoteOpenSave> d;
    bool everDisabled = false;
    bool sawWaitCursor = false;
    Robot robot;
    robot.then([&] { return (d = run.dialog()) != nullptr; })
        .then([&] {
            if (!d->isEnabled()) everDisabled = true;
            if (d->fileList()->count() != 1 || d->pending() != 0) return false;
            EXPECT_FALSE(everDisabled);  // the fast answer
            EXPECT_FALSE(d->tree()->isEnabled());
            EXPECT_FALSE(d->upButton()->isEnabled());
            EXPECT_EQ(d->tree()->currentItem(), d->tree()->topLevelItem(0));
            run.tree.filesDelayMs = 400;
            d->navigateTo(QStringLiteral("DADOS\\a"));
            return true;
        })
        .then([&] {
            if (d->isBusy()) {
                everDisabled = everDisabled || !d->isEnabled();
                sawWaitCursor = sawWaitCursor ||
                                (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
            }
            if (d->fileList()->count() != 1 || d->pending() != 0 || d->fileList()->item(0)->text() != "dois.txt")
                return false;
            EXPECT_TRUE(everDisabled);
            EXPECT_TRUE(sawWaitCursor);
            EXPECT_FALSE(d->isBusy());
            EXPECT_TRUE(d->isEnabled());
            EXPECT_FALSE(d->tree()->isEnabled());
            EXPECT_FALSE(d->refreshButton()->isEnabled());
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            d->cancelButton()->click();
            return true;
        });
    const auto [accepted, path] = run.answer();
    EXPECT_TRUE(robot.finished());
    EXPECT_FALSE(accepted);
    EXPECT_EQ(run.requests(wire::ZR_REQUESTRMTFILES),
              (std::vector<std::string>{"DADOS|*.*", "DADOS|a\\*.*"}));
}

// The demonstration's "Arquivo..." button asks for a file; the chosen path comes back in the label.
TEST(OpenSaveDemo, TheFileButtonShowsTheChosenPath) {
    DemoSession demo(false);
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    auto button = [&] {
        auto* h = hookOf<TObjectHook>(client, ts::demo::kFileButton);
        return h ? qobject_cast<QAbstractButton*>(h->widget()) : nullptr;
    };
    QPointer<TWindowHook> form = formsession::activeForm(client, [&] {
        return button() && hookOf<TSayHook>(client, ts::demo::kSayLabel) &&
               hookOf<TRemoteOpenSaveHook>(client, ts::demo::kOpenSave);
    });
    ASSERT_TRUE(form) << server.wait(1s).text();
    QPointer<TSay> label = hookOf<TSayHook>(client, ts::demo::kSayLabel)->label();  // null once the session ended
    ASSERT_TRUE(label);
    EXPECT_EQ(button()->text(), QStringLiteral("Arquivo..."));
    Robot robot;
    robot.then([&] {
        TRemoteOpenSaveHook* h = hookOf<TRemoteOpenSaveHook>(client, ts::demo::kOpenSave);
        TRemoteOpenSave* d = h ? h->dialog() : nullptr;
        if (!d || !d->isVisible() || d->fileList()->count() != 1) return false;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Escolha um arquivo"));
        d->fileList()->setCurrentRow(0);
        d->okButton()->click();
        return true;
    });
    button()->click();
    const QString wanted = QString::fromLatin1(ts::demo::labelAfterFile(true, "DEMO\\leiame.txt").c_str());
    ASSERT_TRUE(pumpUntil([&] { return !label || label->text() == wanted; }, kClientLimit) && label)
        << (label ? label->text().toStdString() : "the session ended") << "\n" << server.wait(1s).text();
    EXPECT_TRUE(robot.finished());
    formsession::closeForm(form, client, server);
}

} // namespace

}  // namespace controls_opensave_session_test
