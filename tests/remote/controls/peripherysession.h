#pragma once
// Shared by the session tests of the tray icon, the browser, the media player and the OLE container:
// a private Xvfb the whole program draws on (started once, before the first application), and a
// server that sends its packs step by step: each step ends with a message the client answers, and
// the next step goes only when the test has checked the client and lets it go.
#include "formsession.h"

#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"
#include "tests/support/xvfb.h"

#include <QAbstractButton>

#include <atomic>
#include <filesystem>
#include <memory>

namespace periphery {

using Pack = std::vector<ts::Message>;

// A private folder removed at the end.
struct TempDir {
    std::string path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "lf-periphery-XXXXXX").string();
        if (char* m = ::mkdtemp(t.data())) path = m;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The X display of the program: empty with `failure` set when Xvfb could not start.
struct Display {
    TempDir dir;
    std::unique_ptr<XvfbServer> xvfb;
    std::string failure;
    static Display& get() {
        static Display d;
        return d;
    }

private:
    Display() {
        xvfb = std::make_unique<XvfbServer>(dir.path, std::vector<std::string>{"1024x768x24"});
        if (xvfb->display.empty()) {
            failure = xvfb->failure;
            return;
        }
        ::setenv("DISPLAY", xvfb->display.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
};

#define PERIPHERY_NEEDS_DISPLAY()                                                         \
    do {                                                                                  \
        if (!::periphery::Display::get().failure.empty())                                 \
            LF_UNAVAILABLE(::periphery::Display::get().failure);                          \
    } while (0)

// The first field of every answer the client gave to object `id`, decoded as `kind` by the server's
// codec; each body must be exactly that one field as the codec writes it.
inline std::vector<int64_t> answers(const Transcript& t, uint16_t id, const char* kind) {
    std::vector<int64_t> out;
    for (int i = t.find(wire::ZR_RETURN, id); i >= 0; i = t.find(wire::ZR_RETURN, id, i + 1)) {
        const std::vector<ts::Field> fields = t.fields(i, kind);
        EXPECT_EQ(t.body(i), ts::encodeFields({fields.at(0)}));
        out.push_back(fields.at(0).integer);
    }
    return out;
}

// The push button the test clicks for the next step (the client speaks first, the server answers).
constexpr uint16_t kNextButton = 299;

inline std::vector<ts::Message> nextButton() {
    return formsession::control(wire::ZR_CREATEPUSHBUTTON, kNextButton, 9,
                                {{kNextButton, wire::ZR_HASSRVCLICK, {ts::f::Boolean(true)}}});
}

// The server of a form (holding nextButton()) whose steps are driven by the test: step 0 follows the
// form; next() clicks the button, whose report brings the next step, and the report is answered once
// the client answered the step's last message (sent to `control`). `react` sees every other message
// first, as a Responder's handler.
class SteppedServer {
public:
    SteppedServer(Pack form, std::vector<Pack> steps, uint16_t control, Responder::React react = {})
        : m_steps(std::move(steps)), m_control(control),
          server(responder.script(std::move(form), [this, react](ts::Session& s, const ts::Message& m, bool& done) {
              if (m.code == wire::ZR_CLICK && m.objectId == kNextButton && m_sent < m_steps.size()) {
                  s.sendPack(m_steps[m_sent++]);
                  m_clickPending = true;
                  return true;
              }
              if (m.code == wire::ZR_RETURN && m.objectId == m_control && m_answered.load() < int(m_sent)) {
                  ++m_answered;
                  if (m_clickPending) s.sendPack({{kNextButton, wire::ZR_RETURN, {}}});
                  m_clickPending = false;
                  return true;
              }
              if (react && react(s, m, done)) return true;
              return formsession::answer(s, m, done);
          })) {
        if (!m_steps.empty()) {
            responder.followUps.push_back(m_steps[0]);
            m_sent = 1;
        }
        server.start();
    }

    // Waits (pumping the client) until step `n` (from 1) was answered.
    bool reached(int n) {
        return pumpUntil([&] { return m_answered.load() >= n; }, kClientLimit);
    }
    // Clicks the button: the server sends the next step.
    void next(SessionClient& client) {
        if (TWindowHook* form = formsession::formHook(client)) formsession::settled(form);  // the last report answered
        auto* hook = qobject_cast<TObjectHook*>(client.session->findObjectHook(kNextButton));
        if (auto* button = hook ? qobject_cast<QAbstractButton*>(hook->widget()) : nullptr) button->click();
    }
    int port() { return server.port(); }
    const Transcript& transcript() const { return responder.transcript; }

private:
    std::vector<Pack> m_steps;
    uint16_t m_control;
    size_t m_sent = 0;
    bool m_clickPending = false;
    std::atomic<int> m_answered{0};

public:
    Responder responder;
    ts::Server server;
};

} // namespace periphery
