// The demonstration's 4GL screen on a real desktop (a private Xvfb with jwm, the client on the xcb
// platform against the test server's demonstration), driven by real X input and checked on the
// screen as the X server holds it.
#include "fourglsession.h"

#include "remote/4gl/actions4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/window4gl.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace demo = ts::demo;

std::unique_ptr<ts::Server> demoServer() {
    ts::Script script;
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    demo::addDemo(script, demo::Options{});
    auto server = std::make_unique<ts::Server>(std::move(script), ts::Server::Options{.acceptWithin = 60s});
    server->start();
    return server;
}

QWidget* optionButton(t4JSMainWindow* w, const char* caption) {
    t4JSAction* action = w->topManager()->findByCaption(QString::fromLatin1(caption));
    return action ? action->button() : nullptr;
}

// The window's own lines, which are not form text.
bool isLineOf(t4JSWindow* win, const QWidget* w) {
    return w == win->messageLine() || w == win->menuLine() || w == win->commentLine() || w == win->expandedInput();
}

// The pixel columns, inside `r` on the screen, that hold anything darker than the line's white.
std::pair<int, int> inkSpan(const QImage& screen, const QRect& r) {
    int first = -1, last = -1;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGray(screen.pixel(x, y)) < 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

}  // namespace

// "Incluir" clicked, then Return in every field, as the user did: the message the server
// sends to the window's message line (it never places that line) shows on a row of the window
// where it covers no form text, the row above the window's last line (the comment line's), as wide
// as its text, which shows whole; the form's texts show as before. "Limpar" empties it and no strip
// stays behind.
TEST(FourGLOnTheDesktop, TheMessageLineShowsWholeWhereItCoversNoFormText) {
    Desktop desktop;
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    const std::unique_ptr<ts::Server> server = demoServer();
    {
        FourGLClient client(server->port(), {}, QStringLiteral("DEMO.4gl"));
        t4JSMainWindow* w = client.waiting(demo::kFourGLMain);
        ASSERT_NE(w, nullptr) << server->wait(1s).text();
        QWidget* top = client.application()->window();
        top->show();
        ASSERT_TRUE(desktop.activate(top));
        t4JSWindow* win = w->findWindow(demo::kFourGLWindow);
        ASSERT_NE(win, nullptr);
        QLineEdit* line = win->messageLine();
        EXPECT_FALSE(win->messagePlaced());
        pumpFor(500ms);
        const QImage before = screenNow();
        // The form's texts that lie beside its fields (the title among them), on the screen.
        std::vector<QRect> texts;
        for (const t4JSDisplayItem& shape : win->shapes()) {
            if (shape.kind != 1 || shape.text.trimmed().isEmpty()) continue;
            const QRect r(shape.x, shape.y, std::max(0, shape.width), std::max(0, shape.height));
            bool besideFields = true;
            for (QObject* o : win->children())
                if (auto* c = qobject_cast<QWidget*>(o);
                    c && !c->isHidden() && !isLineOf(win, c) && c->geometry().intersects(r))
                    besideFields = false;
            if (besideFields) texts.emplace_back(win->mapToGlobal(r.topLeft()), r.size());
        }
        ASSERT_FALSE(texts.empty());

        QWidget* include = optionButton(w, "Incluir");
        ASSERT_NE(include, nullptr);
        desktop.click(include);
        for (const demo::Field4GL& field : demo::kFourGLFields) {
            auto* hook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(field.id));
            QWidget* widget = hook && hook->field() ? hook->field()->fieldWidget() : nullptr;
            ASSERT_NE(widget, nullptr) << field.name;
            ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && widget->hasFocus(); }, 20s)) << field.name;
            desktop.key("Return");
        }
        const QString message = QString::fromLatin1(demo::fourGLMessageAfterInput({}));
        ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && w->menuMode() && line->text() == message; }, 20s))
            << line->text().toStdString();
        ASSERT_TRUE(line->isVisible());

        // On the window, on the row above its last line, over no form text or field.
        EXPECT_EQ(line->parentWidget(), win);
        EXPECT_TRUE(win->rect().contains(line->geometry()));
        EXPECT_EQ(line->y(), win->cellToPoint(1, demo::kFourGLWindowLines - 1).y());
        for (const t4JSDisplayItem& shape : win->shapes())
            if (shape.kind == 1)
                EXPECT_FALSE(line->geometry().intersects(QRect(shape.x, shape.y, shape.width, shape.height)))
                    << shape.text.toStdString();
        for (QObject* o : win->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && !c->isHidden() && !isLineOf(win, c))
                EXPECT_FALSE(line->geometry().intersects(c->geometry())) << c->metaObject()->className();
        // As wide as the text: it shows whole.
        const int textWidth = line->fontMetrics().horizontalAdvance(message);
        EXPECT_GE(line->width(), textWidth);
        EXPECT_LE(line->width(), textWidth + 20);

        // On the screen: the text from the line's start to where its last letter ends, and the
        // form's texts as they were.
        const QRect shown(line->mapToGlobal(QPoint(0, 0)), line->size());
        const int charWidth = line->fontMetrics().horizontalAdvance(QLatin1Char('m'));
        std::pair<int, int> ink{-1, -1};
        EXPECT_TRUE(pumpUntil(
            [&] {
                ink = inkSpan(screenNow(), shown);
                return ink.first >= shown.left() && ink.first < shown.left() + charWidth &&
                       ink.second > shown.left() + textWidth - 2 * charWidth;
            },
            5s))
            << "ink from " << ink.first - shown.left() << " to " << ink.second - shown.left() << " of a text "
            << textWidth << " pixels wide";
        const QImage after = screenNow();
        for (const QRect& r : texts) EXPECT_GT(alike(before, after, r), 0.99) << r.x() << "," << r.y();

        // "Limpar" (the menu column's option, clicked) empties the line; nothing of it stays.
        QWidget* clean = optionButton(w, "Limpar");
        ASSERT_NE(clean, nullptr);
        desktop.click(clean);
        ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && line->text().isEmpty(); }, 20s));
        EXPECT_TRUE(line->isHidden());
        double share = 0;
        EXPECT_TRUE(pumpUntil([&] { return (share = alike(before, screenNow(), shown)) > 0.99; }, 5s)) << share;

        QWidget* end = optionButton(w, "Fim");
        ASSERT_NE(end, nullptr);
        desktop.click(end);
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 20s));
    }
    const ts::Result r = server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}
