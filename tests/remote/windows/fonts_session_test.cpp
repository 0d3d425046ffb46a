// The built-in fonts through a real session: none is registered when the session starts; a control
// the server gives a built-in family (ZR_SETFONT) registers that family's files and no other, and
// shows the font with the same family and metrics as when every built-in font was registered at
// start. The client log holds the program's resident memory when the session connected and ended.
#include "formsession.h"

#include "lib_base/logging.h"
#include "remote/app/builtinfonts.h"
#include "remote/windows/tcheckbox.h"
#include "tests/support/wirecodes.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_fonts_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;

struct Case {
    uint16_t id;
    const char* family;
    int size;    // the server's size: pixels x 90 / 72
    bool bold;
};
// The regular and bold files of the product's family, a family a file declares in another case, and
// a family that is not built in.
const Case kCases[] = {
    {301, "FW Tessival", 15, false},
    {302, "FW Tessival", 20, true},
    {303, "dejavu serif", 10, false},
    {304, "Helvetica", 15, false},
};

struct Shown {
    QString requested, resolved;
    int height, ascent, advance;
};

Shown shown(const QFont& font) {
    const QFontMetrics m(font);
    return {font.family(), QFontInfo(font).family(), m.height(), m.ascent(), m.horizontalAdvance(QStringLiteral("Wg0 Ação"))};
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FontsSession, BuiltinFontsRegisteredWhenAControlFirstAsksForTheirFamily) {
    std::vector<std::vector<ts::Message>> controls;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        controls.push_back(control(wire::ZR_CREATECHECKBOX, c.id, int(i),
                                   {{c.id, wire::ZR_SETTEXT, {f::String("Texto")}},
                                    {c.id,
                                     wire::ZR_SETFONT,
                                     {f::String(c.family), f::Coords(c.size), f::Coords(0),
                                      f::Boolean(c.bold), f::Boolean(false), f::Boolean(false)}}}));
    }
    forgetBuiltinFonts();   // what the tests before this one in the program registered
    Responder responder;
    ts::Server server(responder.script(form(controls), [](ts::Session& s, const ts::Message& m, bool& done) {
        return answer(s, m, done);
    }));
    server.start();
    SessionClient client(server.port(), "[config]\nlocallog=1\n");
    EXPECT_EQ(builtinFontsRegistered(), 0);   // the program has started and connected: no font yet
    TWindowHook* hook = activeForm(client, [&] { return hookOf<TCheckBoxHook>(client, kCases[3].id) != nullptr; });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();

    std::vector<Shown> seen;
    for (const Case& c : kCases) {
        auto* h = hookOf<TCheckBoxHook>(client, c.id);
        ASSERT_TRUE(h && h->checkBox());
        seen.push_back(shown(h->checkBox()->font()));
        EXPECT_EQ(seen.back().requested, QString::fromLatin1(c.family)) << c.id;
    }
    // The product's family (its regular and bold files) and the serif file, nothing else.
    const QStringList registered = registeredBuiltinFamilies();
    EXPECT_EQ(builtinFontsRegistered(), 3);
    EXPECT_EQ(registered, QStringList({"DejaVu Sans", "DejaVu Serif", "DejaVu Sans", "", ""}));
    EXPECT_EQ(seen[2].resolved, QStringLiteral("DejaVu Serif"));   // a family a file declares is that family

    // As before: with every built-in font registered the same fonts resolve to the same family and
    // measure the same.
    useAllBuiltinFonts();
    EXPECT_EQ(builtinFontsRegistered(), builtinFontCount());
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        QFont font;
        ASSERT_TRUE(TObjectHook::protocolFont(QString::fromLatin1(c.family), c.size, 0, c.bold, false, false, font));
        const Shown before = shown(font);
        EXPECT_EQ(seen[i].resolved, before.resolved) << c.id;
        EXPECT_EQ(seen[i].height, before.height) << c.id;
        EXPECT_EQ(seen[i].ascent, before.ascent) << c.id;
        EXPECT_EQ(seen[i].advance, before.advance) << c.id;
    }

    closeForm(hook, client, server);
    const std::string log = (*client.app)->clientLog() ? slurp((*client.app)->clientLog()->FilePath()) : std::string();
    EXPECT_NE(log.find("[INFO ][MEMORY] session 1 connected: resident "), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO ][MEMORY] session 1 ended: resident "), std::string::npos) << log;
}

}  // namespace

}  // namespace windows_fonts_session_test
