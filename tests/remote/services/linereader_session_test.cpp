// The line reader and the serial settings of the file manager through real sessions against the
// test server: lines as byte offsets, skips, go to, top, end of file, record count, long lines in
// pieces, a UTF-8 file handed out in the session's code page (checked with iconv); serial settings
// applied to a pseudo-terminal made by socat (read back with stty).
#include "servicesession.h"

#include "tests/support/childproc.h"
#include "tests/support/unavailable.h"

#include "platform/serverpath.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace services_linereader_session_test {

namespace {

using services::Exchange;
using services::Folder;
using services::outputOf;
using services::slurp;
namespace f = ts::f;
namespace fs = std::filesystem;

ts::Message req(uint16_t code, std::vector<ts::Field> fields = {}) { return ts::Message{1, code, std::move(fields)}; }

TEST(LineReaderSession, RecordsAreByteOffsetsAndLongLinesComeInPieces) {
    Folder d("lfsvc-lines");
    const std::string two = d.write("dois.txt", "AB\r\nCD\r\n");
    const std::string longLine = std::string(1023, 'a') + std::string(1023, 'b') + std::string(954, 'c');
    const std::string longFile = d.write("longa.txt", longLine + "\n");
    const std::string text = "ação à vista\nçé\n";
    const std::string utf8 = d.write("utf8.txt", "\xEF\xBB\xBF" + text);
    // what iconv makes of the lines in the session's (Western) code page
    const std::string plain = d.write("plain.txt", text);
    const std::string western = outputOf({"iconv", "-f", "UTF-8", "-t", "WINDOWS-1252", plain});
    ASSERT_EQ(western.size(), text.size() - 5) << "iconv: " << western;
    const std::string first = western.substr(0, western.find('\n'));
    const std::string second = western.substr(western.find('\n') + 1, 2);
    std::vector<Exchange> x = {
        // nothing open: empty line, no records
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("")}}},
        {req(wire::ZR_NANFORLASTREC), "Int", {{f::Int(0)}}},
        {req(wire::ZR_NANFOROPEN, {f::String(two)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("AB")}}},
        {req(wire::ZR_NANFORRECNO), "Int", {{f::Int(1)}}},
        {req(wire::ZR_NANFORLASTREC), "Int", {{f::Int(2)}}},
        {req(wire::ZR_NANFORSKIP, {f::Int(1)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("CD")}}},
        {req(wire::ZR_NANFORRECNO), "Int", {{f::Int(5)}}},
        {req(wire::ZR_NANFORSKIP, {f::Int(0)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORSKIP, {f::Int(-3)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORRECNO), "Int", {{f::Int(5)}}},
        {req(wire::ZR_NANFOREOF), "Boolean", {{f::Boolean(false)}}},
        {req(wire::ZR_NANFORSKIP, {f::Int(1)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("")}}},
        {req(wire::ZR_NANFOREOF), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_NANFORLASTREC), "Int", {{f::Int(2)}}},
        {req(wire::ZR_NANFORGOTO, {f::Int(5)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("CD")}}},
        {req(wire::ZR_NANFOREOF), "Boolean", {{f::Boolean(false)}}},
        {req(wire::ZR_NANFORGOTOP), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("AB")}}},
        {req(wire::ZR_NANFORRECNO), "Int", {{f::Int(1)}}},
        // a line of 3000 bytes: three records of 1023, 1023 and 954 bytes
        {req(wire::ZR_NANFOROPEN, {f::String(longFile)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORLASTREC), "Int", {{f::Int(3)}}},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String(longLine.substr(0, 1023))}}},
        {req(wire::ZR_NANFORSKIP, {f::Int(1)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String(longLine.substr(1023, 1023))}}},
        {req(wire::ZR_NANFORRECNO), "Int", {{f::Int(1024)}}},
        {req(wire::ZR_NANFORSKIP, {f::Int(1)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String(longLine.substr(2046))}}},
        // the UTF-8 file: without its mark, in the session's code page
        {req(wire::ZR_NANFOROPEN, {f::String(utf8)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String(first)}}},
        {req(wire::ZR_NANFORSKIP, {f::Int(1)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String(second)}}},
        {req(wire::ZR_NANFORGOTOP), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String(first)}}},
        // a file that cannot be opened leaves the reader closed
        {req(wire::ZR_NANFOROPEN, {f::String(d.path.string() + "/nada.txt")}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("")}}},
        {req(wire::ZR_NANFORLASTREC), "Int", {{f::Int(0)}}},
        {req(wire::ZR_NANFORSKIP, {f::Int(1)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("")}}},
        {req(wire::ZR_NANFOROPEN, {f::String(two)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORCLOSE), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("")}}},
    };
    bool modal = false;
    services::runSession(x, &modal);
    EXPECT_TRUE(modal);
}

// Positions count from 1: a go-to at or before 0 (down to INT_MIN, where "position - 1" would wrap)
// is refused and leaves the reader where it was.
TEST(LineReaderSession, GoToBeforeTheFirstLineIsRefused) {
    Folder d("lfsvc-lines");
    const std::string two = d.write("dois.txt", "AB\r\nCD\r\n");
    std::vector<Exchange> x = {
        {req(wire::ZR_NANFOROPEN, {f::String(two)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORSKIP, {f::Int(1)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORGOTO, {f::Int(INT32_MIN)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORRECNO), "Int", {{f::Int(5)}}},
        {req(wire::ZR_NANFORGOTO, {f::Int(0)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("CD")}}},
        {req(wire::ZR_NANFORGOTO, {f::Int(INT32_MAX)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFOREOF), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_NANFORGOTO, {f::Int(1)}), nullptr, std::nullopt},
        {req(wire::ZR_NANFORREADLN), "String", {{f::String("AB")}}},
    };
    bool modal = false;
    services::runSession(x, &modal);
}

void checkSettings(const std::string& settings);

TEST(FileManagerSerial, SettingsReachAPseudoTerminalMadeBySocat) {
    Folder d("lfsvc-lines");
    const std::string link = (d.path / "tty").string(), other = (d.path / "outro").string();
    const std::string log = (d.path / "socat.log").string();
    childproc::Background socat;
    if (!socat.start({"socat", "pty,raw,echo=0,link=" + link, "pty,raw,echo=0,link=" + other}, log))
        LF_UNAVAILABLE("socat could not be started");
    if (!socat.waitReady([&] { return fs::exists(link); })) LF_UNAVAILABLE("socat made no pseudo-terminal: " + slurp(log));
    const std::string target = fs::read_symlink(link).string();
    std::vector<Exchange> x = {
        {req(wire::ZR_FILEOPEN, {f::String(target), f::Int(2), f::String("19200,2,7,2"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        // settings the port cannot take: the open fails
        {req(wire::ZR_FILEOPEN, {f::String(target), f::Int(2), f::String("12345,9,3,7"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(0xFFFFFFFF)}}},
    };
    services::runSession(x, nullptr);
    const std::string settings = outputOf({"stty", "-F", target, "-a"});
    checkSettings(settings);
}

// Mode 0 opens a device for reading and writing, shared; a file whose name only begins like one
// ("compras.txt" in the current folder) keeps its mode and is read-only.
TEST(FileManagerSerial, DeviceNamesAloneOpenForWriting) {
    Folder d("lfsvc-device");
    const std::string link = d / "tty", other = d / "outro", log = d / "socat.log";
    childproc::Background socat;
    if (!socat.start({"socat", "pty,raw,echo=0,link=" + link, "pty,raw,echo=0,link=" + other}, log))
        LF_UNAVAILABLE("socat could not be started");
    if (!socat.waitReady([&] { return fs::exists(link) && fs::exists(other); })) LF_UNAVAILABLE("socat made no pseudo-terminal: " + slurp(log));
    const std::string compras = (fs::current_path() / "compras.txt").string();
    { std::ofstream(compras) << "conteudo"; }
    const int reader = ::open(fs::read_symlink(other).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    std::vector<Exchange> x = {
        {req(wire::ZR_FILEOPEN, {f::String("COM2"), f::Int(0), f::String("NULL"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILEWRITESTRING, {f::HandleF(1), f::String("ola")}), "Int", {{f::Int(3)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_FILEOPEN, {f::String("compras.txt"), f::Int(0), f::String("NULL"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILEWRITESTRING, {f::HandleF(1), f::String("x")}), "Int", {{f::Int(0)}}},
    };
    // the settings' drive table names the port
    services::runSession(x, nullptr, nullptr, "[drives]\ncom2=" + fs::read_symlink(link).string() + "\n");
    platform::setDriveTable({});
    char got[8] = {};
    ssize_t n = -1;
    for (int i = 0; i < 200 && n <= 0; ++i, std::this_thread::sleep_for(5ms)) n = ::read(reader, got, sizeof got);
    ::close(reader);
    EXPECT_EQ(std::string(got, n > 0 ? size_t(n) : 0), "ola");
    EXPECT_EQ(slurp(compras), "conteudo");
    fs::remove(compras);
}

void checkSettings(const std::string& settings) {
    // A pseudo-terminal keeps 8 data bits without parity whatever it is told (the kernel's pty
    // driver); speed, stop bits, raw mode and the read time-out (1000 ms: 10 tenths) reach it.
    EXPECT_NE(settings.find("speed 19200 baud"), std::string::npos) << settings;
    for (const char* flag : {" cstopb", " cread", " clocal", "-icanon", "min = 0;", "time = 10;"})
        EXPECT_NE(settings.find(flag), std::string::npos) << flag << " in " << settings;
}

}  // namespace

}  // namespace services_linereader_session_test
