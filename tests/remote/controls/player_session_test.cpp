// The media player through a real session against the test server: made by ZR_CREATEMPLAYER through
// the component factory, a WAV the test wrote opened (an empty name then keeps it), volume set out
// of range and read back clamped, play count, mute, its control bar hidden and shown, then play,
// pause and stop. No sound card is needed. Answers are decoded by the server's own codec.
#include "peripherysession.h"

#include "remote/plugins/media/mediaplayer.h"
#include "remote/controls/registration.h"
#include "tests/support/wirecodes.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSlider>


#include <cstdint>
#include <fstream>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_player_session_test {

namespace {

namespace f = ts::f;
using namespace formsession;
using periphery::Pack;

constexpr uint16_t kPlayer = 250;

// Two seconds of a quiet 440 Hz tone, 8 kHz mono 16-bit PCM.
void writeWav(const std::string& path) {
    const uint32_t rate = 8000, samples = rate * 2, bytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(int16_t(((i * 440 * 4 / rate) % 4 < 2) ? 800 : -800)));
}

ts::Message getVolume() { return {kPlayer, wire::ZR_MPGETVOLUME, {}}; }

TEST(MediaPlayerSession, OpensPlaysAndKeepsItsSettings) {
    PERIPHERY_NEEDS_DISPLAY();
    periphery::TempDir files;
    const std::string wav = files / "aviso.wav";
    writeWav(wav);
    struct Step {
        Pack pack;
        int volume;
        std::function<void(TMediaPlayer*)> check;
    };
    const std::vector<Step> steps = {
        {{{kPlayer, wire::ZR_TMEDPOPENFILE, {f::String(wav)}}, getVolume()},
         100,
         [&](TMediaPlayer* p) { EXPECT_EQ(p->player()->source().toLocalFile().toStdString(), wav); }},
        {{{kPlayer, wire::ZR_TMEDPSETVOLUME, {f::Int(150)}}, getVolume()}, 100, {}},
        {{{kPlayer, wire::ZR_TMEDPSETVOLUME, {f::Int(-20)}}, getVolume()}, 0, {}},
        {{{kPlayer, wire::ZR_TMEDPSETVOLUME, {f::Int(37)}}, getVolume()},
         37,
         [](TMediaPlayer* p) { EXPECT_EQ(p->volumeSlider()->value(), 37); }},
        {{{kPlayer, wire::ZR_TMEDPOPENFILE, {f::String("")}},
          {kPlayer, wire::ZR_TMEDPSETPLAYCOUNT, {f::Int(3)}},
          {kPlayer, wire::ZR_TMEDPSETMUTE, {f::Boolean(true)}},
          {kPlayer, wire::ZR_TMEDPSETSHOWBAR, {f::Boolean(false)}},
          getVolume()},
         37,
         [&](TMediaPlayer* p) {
             EXPECT_EQ(p->player()->source().toLocalFile().toStdString(), wav);  // the empty name kept it
             EXPECT_EQ(p->player()->loops(), 3);
             EXPECT_TRUE(p->audio()->isMuted());
             EXPECT_FALSE(p->barShown());
             EXPECT_FALSE(p->controlBar()->isVisible());
         }},
        {{{kPlayer, wire::ZR_TMEDPSETSHOWBAR, {f::Boolean(true)}},
          {kPlayer, wire::ZR_TMEDPSETMUTE, {f::Boolean(false)}},
          {kPlayer, wire::ZR_TMEDPPLAY, {}},
          getVolume()},
         37,
         [](TMediaPlayer* p) {
             EXPECT_TRUE(p->controlBar()->isVisible());
             EXPECT_FALSE(p->audio()->isMuted());
             EXPECT_EQ(p->player()->playbackState(), QMediaPlayer::PlayingState);
         }},
        {{{kPlayer, wire::ZR_TMEDPPAUSE, {}}, getVolume()},
         37,
         [](TMediaPlayer* p) { EXPECT_EQ(p->player()->playbackState(), QMediaPlayer::PausedState); }},
        {{{kPlayer, wire::ZR_TMEDPSTOP, {}}, getVolume()},
         37,
         [](TMediaPlayer* p) { EXPECT_EQ(p->player()->playbackState(), QMediaPlayer::StoppedState); }},
    };
    std::vector<Pack> packs;
    for (const Step& s : steps) packs.push_back(s.pack);
    periphery::SteppedServer server(
        form({control(wire::ZR_CREATEMPLAYER, kPlayer, 0, {}, 200), periphery::nextButton()}), packs,
        kPlayer);
    SessionClient client(server.port());
    registerControlHooks();
    TWindowHook* hook = activeForm(client, [&] {
        auto* h = hookOf<TMediaPlayerHook>(client, kPlayer);
        return h && h->player();
    });
    ASSERT_NE(hook, nullptr);
    TMediaPlayer* player = hookOf<TMediaPlayerHook>(client, kPlayer)->player();
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(server.reached(int(i) + 1));
        const std::vector<int64_t> sent = periphery::answers(server.transcript(), kPlayer, "Int");
        ASSERT_EQ(sent.size(), i + 1);
        EXPECT_EQ(sent.back(), steps[i].volume);
        if (steps[i].check) steps[i].check(player);
        if (i + 1 < steps.size()) server.next(client);
    }
    closeForm(hook, client, server.server);
}

} // namespace

}  // namespace controls_player_session_test
