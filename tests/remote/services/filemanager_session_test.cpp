// The file manager through real sessions against the test server: every request of both file
// tables, answered on the session thread while the GUI thread sits in a modal dialog, each answer
// checked byte for byte through the server's codec; the files checked with the system's tools.
#include "servicesession.h"

#include "remote/messages/all_messages.h"
#include "remote/services/filemanager.h"
#include "remote/services/nanforhook.h"
#include "tests/support/childproc.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace services_filemanager_session_test {

namespace {

using services::Exchange;
using services::Folder;
using services::outputOf;
using services::slurp;
namespace f = ts::f;
namespace fs = std::filesystem;

// The FE codes of the file-system layer the server reads (file not found, invalid handle).
constexpr int kFeNotFound = 161, kFeInvalidHandle = 228;

uint32_t zlibCrc(const std::string& bytes) {
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The free bytes df reports for the folder that holds the path.
double dfAvailable(const std::string& path) {
    const std::string text = outputOf({"df", "-B1", "--output=avail", path});
    const size_t nl = text.find('\n');
    return nl == std::string::npos ? -1 : std::atof(text.c_str() + nl + 1);
}

ts::Message req(uint16_t code, std::vector<ts::Field> fields) { return ts::Message{1, code, std::move(fields)}; }

TEST(FileManagerSession, EveryRequestOfBothTablesAnsweredOnTheSessionThread) {
    Folder d("lfsvc");
    const std::string content = std::string("abc") + std::string("\0\x01", 2) + "defghij";  // 12 bytes
    const std::string hole = std::string(5, '\0');
    std::vector<Exchange> x = {
        // directories
        {req(wire::ZR_MAKEDIR, {f::String(d / "sub"), f::Boolean(false)}), "Int", {{f::Int(0)}}},
        {req(wire::ZR_MAKEDIR, {f::String(d / "falta/y"), f::Boolean(false)}), "Int", {{f::Int(3)}}},
        {req(wire::ZR_MAKEDIR, {f::String(d / "vazia"), f::Boolean(false)}), "Int", {{f::Int(0)}}},
        {req(wire::ZR_MAKEDIR, {f::String(d / "sub/dentro"), f::Boolean(false)}), "Int", {{f::Int(0)}}},
        {req(wire::ZR_FILECREATE, {f::String(d / "sub/.oculto"), f::Int(0), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_EXISTDIR, {f::String(d / "sub"), f::Boolean(false)}), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_EXISTDIR, {f::String(d / "a.txt"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(false)}}},
        // handles: numbering, writes, seeks from each origin, reads past the end
        {req(wire::ZR_FILECREATE, {f::String(d / "a.txt"), f::Int(0), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILEWRITESTRING, {f::HandleF(1), f::String("abc")}), "Int", {{f::Int(3)}}},
        {req(wire::ZR_FILEWRITE, {f::HandleF(1), f::BinaryBuffer(content.substr(3))}), "Int", {{f::Int(9)}}},
        {req(wire::ZR_GETFILESIZE, {f::HandleF(1)}), "Int", {{f::Int(12)}}},
        {req(wire::ZR_FILESEEK, {f::HandleF(1), f::Int(0), f::Int(0)}), "Int", {{f::Int(0)}}},
        {req(wire::ZR_FILEREAD, {f::HandleF(1), f::Int(5)}),
         "Int BinaryBuffer",
         {{f::Int(5), f::BinaryBuffer(content.substr(0, 5))}}},
        {req(wire::ZR_FILESEEK, {f::HandleF(1), f::Int(-3), f::Int(2)}), "Int", {{f::Int(9)}}},
        {req(wire::ZR_FILEREAD, {f::HandleF(1), f::Int(8)}),
         "Int BinaryBuffer",
         {{f::Int(3), f::BinaryBuffer("hij" + hole)}}},
        {req(wire::ZR_FILESEEK, {f::HandleF(1), f::Int(-2), f::Int(1)}), "Int", {{f::Int(10)}}},
        {req(wire::ZR_FILEREADSTRING, {f::HandleF(1), f::Int(100)}),
         "String Int",
         {{f::String("ij"), f::Int(2)}}},
        {req(wire::ZR_FILEREAD, {f::HandleF(1), f::Int(4)}),
         "Int BinaryBuffer",
         {{f::Int(0), f::BinaryBuffer(std::string(4, '\0'))}}},
        {req(wire::ZR_FILESEEK, {f::HandleF(1), f::Int(-1), f::Int(0)}), "Int", {{f::Int(-1)}}},
        // counts no answer can carry: refused without allocating
        {req(wire::ZR_FILEREAD, {f::HandleF(1), f::Int(0)}),
         "Int BinaryBuffer",
         {{f::Int(-1), f::BinaryBuffer("")}}},
        {req(wire::ZR_FILEREAD, {f::HandleF(1), f::Int(-5)}),
         "Int BinaryBuffer",
         {{f::Int(-1), f::BinaryBuffer("")}}},
        {req(wire::ZR_FILEREAD, {f::HandleF(1), f::Int(0x7FFFFFFF)}),
         "Int BinaryBuffer",
         {{f::Int(-1), f::BinaryBuffer("")}}},
        {req(wire::ZR_FILEREADSTRING, {f::HandleF(1), f::Int(0)}),
         "String Int",
         {{f::String(""), f::Int(-1)}}},
        {req(wire::ZR_FILEREADSTRING, {f::HandleF(1), f::Int(-1)}),
         "String Int",
         {{f::String(""), f::Int(-1)}}},
        // CRC-32 of the whole file, position left at its end
        {req(wire::ZR_CHKSUM32, {f::HandleF(1)}), "Uint", {{f::Uint(zlibCrc(content))}}},
        {req(wire::ZR_FILESEEK, {f::HandleF(1), f::Int(0), f::Int(1)}), "Int", {{f::Int(12)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
        // closed and never-given numbers: -1 and the invalid-handle code, the session goes on
        {req(wire::ZR_FILEREAD, {f::HandleF(1), f::Int(4)}),
         "Int BinaryBuffer",
         {{f::Int(-1), f::BinaryBuffer(std::string(4, '\0'))}}},
        {req(wire::ZR_FILEERROR, {}), "Int", {{f::Int(kFeInvalidHandle)}}},
        {req(wire::ZR_FILEREAD, {f::HandleF(7), f::Int(4)}),
         "Int BinaryBuffer",
         {{f::Int(-1), f::BinaryBuffer(std::string(4, '\0'))}}},
        {req(wire::ZR_FILEERROR, {}), "Int", {{f::Int(kFeInvalidHandle)}}},
        {req(wire::ZR_FILESEEK, {f::HandleF(0), f::Int(0), f::Int(0)}), "Int", {{f::Int(-1)}}},
        {req(wire::ZR_GETFILESIZE, {f::HandleF(0xFFFFFFFF)}), "Int", {{f::Int(-1)}}},
        {req(wire::ZR_FILEWRITE, {f::HandleF(9), f::BinaryBuffer("x")}), "Int", {{f::Int(-1)}}},
        {req(wire::ZR_FILEWRITESTRING, {f::HandleF(9), f::String("x")}), "Int", {{f::Int(-1)}}},
        {req(wire::ZR_FILEREADSTRING, {f::HandleF(9), f::Int(3)}),
         "String Int",
         {{f::String(""), f::Int(-1)}}},
        {req(wire::ZR_CHKSUM32, {f::HandleF(9)}), "Uint", {{f::Uint(0xFFFFFFFF)}}},
        {req(wire::ZR_FILEERROR, {}), "Int", {{f::Int(kFeInvalidHandle)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(5)}), "Boolean", {{f::Boolean(true)}}},
        // opening: a missing file, the freed number given again, serial settings on a plain file
        {req(wire::ZR_FILEOPEN, {f::String(d / "nada.txt"), f::Int(0), f::String("NULL"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(0xFFFFFFFF)}}},
        {req(wire::ZR_FILEERROR, {}), "Int", {{f::Int(kFeNotFound)}}},
        {req(wire::ZR_FILEOPEN, {f::String(d / "a.txt"), f::Int(0), f::String("NULL"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILEOPEN, {f::String(d / "a.txt"), f::Int(0), f::String(""), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(0xFFFFFFFF)}}},
        {req(wire::ZR_FILEOPEN, {f::String(d / "a.txt"), f::Int(2), f::String("NULL"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(2)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(2)}), "Boolean", {{f::Boolean(true)}}},
        // "abc" and an empty file
        {req(wire::ZR_FILECREATE, {f::String(d / "abc.txt"), f::Int(0), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILEWRITESTRING, {f::HandleF(1), f::String("abc")}), "Int", {{f::Int(3)}}},
        {req(wire::ZR_CHKSUM32, {f::HandleF(1)}), "Uint", {{f::Uint(0x352441C2)}}},
        {req(wire::ZR_FILESEEK, {f::HandleF(1), f::Int(0), f::Int(1)}), "Int", {{f::Int(3)}}},
        {req(wire::ZR_FILECREATE, {f::String(d / "vazio.txt"), f::Int(0), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(2)}}},
        {req(wire::ZR_CHKSUM32, {f::HandleF(2)}), "Uint", {{f::Uint(0xFFFFFFFF)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(2)}), "Boolean", {{f::Boolean(true)}}},
        // whole paths: copy, exists, delete, rename
        {req(wire::ZR_FILECOPY, {f::String(d / "a.txt"), f::String(d / "b.txt"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILEEXISTS, {f::String(d / "b.txt"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILEDELETE, {f::String(d / "b.txt"), f::Boolean(false)}), "Int", {{f::Int(0)}}},
        {req(wire::ZR_FILEEXISTS, {f::String(d / "b.txt"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(false)}}},
        {req(wire::ZR_FILEDELETE, {f::String(d / "b.txt"), f::Boolean(false)}), "Int", {{f::Int(-1)}}},
        {req(wire::ZR_FILEERROR, {}), "Int", {{f::Int(kFeNotFound)}}},
        {req(wire::ZR_FILECOPY, {f::String(d / "a.txt"), f::String(d / "e.txt"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILERENAME,
             {f::String(d / "a.txt"), f::String(d / "sub/c.txt"), f::Boolean(false), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILERENAME,
             {f::String(d / "a.txt"), f::String(d / "d.txt"), f::Boolean(false), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(false)}}},
        // times after 2038, read-only and back
        {req(wire::ZR_FILESETTIME, {f::String(d / "sub/c.txt"), f::String("4102444800"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILESETTIME, {f::String(d / "e.txt"), f::String("-86400"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILESETTIME, {f::String(d / "nada.txt"), f::String("0"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(false)}}},
        {req(wire::ZR_FILECHMOD, {f::String(d / "sub/c.txt"), f::Int(1), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILECHMOD, {f::String(d / "e.txt"), f::Int(1), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILECHMOD, {f::String(d / "e.txt"), f::Int(2), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        // listings: files only, with directories, nothing
        {req(wire::ZR_FILEDIR, {f::String(d / "sub/*.*"), f::String(""), f::Boolean(false)}), "FileList",
         std::nullopt},
        {req(wire::ZR_FILEDIR, {f::String(d / "sub/*.*"), f::String("d"), f::Boolean(false)}), "FileList",
         std::nullopt},
        {req(wire::ZR_FILEDIR, {f::String(d / "sub/*.*"), f::String("H"), f::Boolean(false)}), "FileList",
         std::nullopt},
        {req(wire::ZR_FILEDIR, {f::String(d / "sub/*.zzz"), f::String("DHS"), f::Boolean(false)}),
         "FileList",
         {{f::FileList({})}}},
        {req(wire::ZR_REMOVEDIR, {f::String(d / "sub"), f::Boolean(false)}), "Int", {{f::Int(-1)}}},
        {req(wire::ZR_REMOVEDIR, {f::String(d / "vazia"), f::Boolean(false)}), "Int", {{f::Int(0)}}},
        {req(wire::ZR_EXISTDIR, {f::String(d / "vazia"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(false)}}},
        // free space: the current drive and C:, which has no folder of its own here ("/")
        {req(wire::ZR_GETDISKSPACE, {f::Int(0)}), "Double", std::nullopt},
        {req(wire::ZR_GETDISKSPACE, {f::Int(3)}), "Double", std::nullopt},
        // archives in and out, a wrong password
        {req(wire::ZR_ZIPFILE,
             {f::String(d / "arq.zrz"), f::String(d / "sub/c.txt"), f::String("senha"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_UNZIPFILE,
             {f::String(d / "arq.zrz"), f::String(d / "saida"), f::String("senha"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_UNZIPFILE,
             {f::String(d / "arq.zrz"), f::String(d / "outra"), f::String("errada"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(false)}}},
        {req(wire::ZR_ZIPFILE,
             {f::String(d / "arq2.zrz"), f::String(d / "nada.txt"), f::String(""), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(false)}}},
    };
    bool modal = false;
    const std::vector<services::Answer> a = services::runSession(x, &modal);
    ASSERT_EQ(a.size(), x.size());
    EXPECT_TRUE(modal) << "the GUI thread left its modal dialog during the exchange";

    auto answerOf = [&](uint16_t code, const std::string& path, const char* letters) -> const services::Answer* {
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].request.code == code && x[i].request.fields[0].bytes == path &&
                (!letters || (x[i].request.fields.size() > 1 && x[i].request.fields[1].bytes == letters)))
                return &a[i];
        return nullptr;
    };
    // the listings: name, size, time text and attribute bits of each entry, in any order
    struct stat st{};
    ASSERT_EQ(::stat((d / "sub/c.txt").c_str(), &st), 0);
    EXPECT_EQ(int64_t(st.st_mtime), 4102444800);  // 64 bits: after 2038
    EXPECT_EQ(st.st_mode & 0222, 0u);  // read-only
    ASSERT_EQ(::stat((d / "e.txt").c_str(), &st), 0);
    EXPECT_EQ(int64_t(st.st_mtime), -86400);
    EXPECT_EQ(int64_t(st.st_atime), -86400);  // both times (c.txt's access time moves when it is read)
    EXPECT_NE(st.st_mode & 0200, 0u);  // writable again
    const std::string time32 = std::to_string(int32_t(uint32_t(4102444800u & 0xFFFFFFFF)));
    const services::Answer* files = answerOf(wire::ZR_FILEDIR, d / "sub/*.*", "");
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->fields.size(), 1u);
    ASSERT_EQ(files->fields[0].files.size(), 1u) << files->body;
    const ts::FileEntry& c = files->fields[0].files[0];
    EXPECT_EQ(c.name, "c.txt");
    EXPECT_EQ(c.first, 12);
    EXPECT_EQ(c.sizeText, time32);
    EXPECT_EQ(c.last & 0x01, 0x01);  // R
    EXPECT_EQ(c.last & 0x10, 0);
    const services::Answer* dirs = answerOf(wire::ZR_FILEDIR, d / "sub/*.*", "d");
    ASSERT_NE(dirs, nullptr);
    std::map<std::string, int32_t> seen;
    for (const ts::FileEntry& e : dirs->fields.at(0).files) seen[e.name] = e.last;
    ASSERT_TRUE(seen.count("c.txt"));
    ASSERT_TRUE(seen.count("dentro"));
    EXPECT_EQ(seen["dentro"] & 0x10, 0x10);  // D
    EXPECT_FALSE(seen.count(".oculto"));
    const services::Answer* hidden = answerOf(wire::ZR_FILEDIR, d / "sub/*.*", "H");
    ASSERT_NE(hidden, nullptr);
    seen.clear();
    for (const ts::FileEntry& e : hidden->fields.at(0).files) seen[e.name] = e.last;
    EXPECT_EQ(seen.size(), 2u);  // the file and the hidden one, no directory
    ASSERT_TRUE(seen.count(".oculto"));
    EXPECT_EQ(seen[".oculto"] & 0x02, 0x02);  // H
    // free space against df (it changes a little meanwhile)
    auto freeSpace = [&](int drive) {
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].request.code == wire::ZR_GETDISKSPACE && x[i].request.fields[0].integer == drive)
                return a[i].fields.at(0).real;
        return -2.0;
    };
    const double here = freeSpace(0), root = freeSpace(3);
    EXPECT_NEAR(here, dfAvailable("."), 64.0 * 1024 * 1024);
    EXPECT_NEAR(root, dfAvailable("/"), 64.0 * 1024 * 1024);
    // the archive: gzip reads its first member (after the 8-byte header) as the file's bytes
    EXPECT_EQ(slurp(d.path / "saida" / "c.txt"), content);
    const std::string archive = slurp(d.path / "arq.zrz");
    ASSERT_GT(archive.size(), 8u);
    { std::ofstream(d.path / "membro.gz", std::ios::binary) << archive.substr(8); }
    const std::string member = outputOf({"gzip", "-dc"}, d / "membro.gz");  // the directory after it is ignored
    EXPECT_EQ(member.substr(0, content.size()), content);
    EXPECT_FALSE(fs::exists(d.path / "outra" / "c.txt"));
}

// A copy or a move onto the file itself (the same name, a case variant on a mapped drive, a hard
// or a symbolic link) answers false and leaves the file's bytes as they were; a copy over another
// file replaces it whole and leaves nothing of its own behind.
TEST(FileManagerSession, CopyOrMoveOntoTheFileItselfFailsAndKeepsItsBytes) {
    Folder d("lfsame");
    const std::string bytes = "conteudo original\n" + std::string(200000, 'x');
    d.write("a.txt", bytes);
    d.write("outro.txt", "velho");
    ASSERT_EQ(::link((d / "a.txt").c_str(), (d / "duro.txt").c_str()), 0);
    ASSERT_EQ(::symlink((d / "a.txt").c_str(), (d / "mole.txt").c_str()), 0);
    const std::string ini = "[drives]\nc=" + d.path.string() + "\n";
    auto copy = [](const std::string& from, const std::string& to, bool ok) {
        return Exchange{req(wire::ZR_FILECOPY, {f::String(from), f::String(to), f::Boolean(false)}),
                        "Boolean",
                        {{f::Boolean(ok)}}};
    };
    auto rename = [](const std::string& from, const std::string& to, bool ok) {
        return Exchange{
            req(wire::ZR_FILERENAME, {f::String(from), f::String(to), f::Boolean(false), f::Boolean(false)}),
            "Boolean",
            {{f::Boolean(ok)}}};
    };
    std::vector<Exchange> x = {
        copy("C:\\a.txt", "C:\\a.txt", false),
        copy("C:\\a.txt", "C:\\A.TXT", false),      // the case variant resolves to the same file
        copy("C:\\A.txt", "c:/a.TXT", false),
        copy("C:\\a.txt", "C:\\duro.txt", false),   // a hard link
        copy("C:\\a.txt", "C:\\mole.txt", false),   // a symbolic link
        copy("C:\\mole.txt", "C:\\a.txt", false),
        rename("C:\\a.txt", "C:\\a.txt", false),
        rename("C:\\a.txt", "C:\\A.TXT", false),
        rename("C:\\a.txt", "C:\\duro.txt", false),
        // a real copy over another file, and into a folder that is not there
        copy("C:\\a.txt", "C:\\outro.txt", true),
        copy("C:\\a.txt", "C:\\falta\\b.txt", false),
    };
    const std::vector<services::Answer> a = services::runSession(x, nullptr, nullptr, ini);
    ASSERT_EQ(a.size(), x.size());
    EXPECT_EQ(slurp(d.path / "a.txt"), bytes);
    EXPECT_EQ(slurp(d.path / "duro.txt"), bytes);
    EXPECT_EQ(slurp(d.path / "outro.txt"), bytes);
    EXPECT_TRUE(fs::is_symlink(d.path / "mole.txt"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "duro.txt", "mole.txt", "outro.txt"}));
}

// Names in the session's code page (cp1252 here) against a file system that names its files in
// UTF-8: found, created and listed under the same names both ways; a name the code page cannot
// hold is left out of a listing, a name with no UTF-8 form is refused, and a name on disk that is
// no UTF-8 keeps its bytes both ways.
TEST(FileManagerSession, CodePageNamesMeetUtf8Files) {
    Folder d("lfcp");
    const std::string utf8Folder = "Relat\xC3\xB3rios";
    fs::create_directories(d.path / utf8Folder);
    d.write(utf8Folder + "/local.txt", "dados");
    d.write(utf8Folder + "/\xE4\xB8\xAD.txt", "han");   // a Chinese letter: no cp1252 form
    d.write(utf8Folder + "/antigo\xE9.txt", "8 bits");   // written by an 8-bit program: no UTF-8
    const std::string ini = "[drives]\nc=" + d.path.string() + "\n";
    const std::string folder = "C:\\Relat\xF3rios\\";   // cp1252
    std::vector<Exchange> x = {
        {req(wire::ZR_FILEEXISTS, {f::String(folder + "local.txt"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILEEXISTS, {f::String("C:\\RELAT\xF3RIOS\\LOCAL.TXT"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILEEXISTS, {f::String("C:\\RELAT\xD3RIOS\\LOCAL.TXT"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_EXISTDIR, {f::String("C:\\Relat\xF3rios"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILECREATE, {f::String(folder + "Pre\xE7o.txt"), f::Int(0), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILEWRITESTRING, {f::HandleF(1), f::String("ok")}), "Int", {{f::Int(2)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_FILEOPEN,
             {f::String(folder + "local.txt"), f::Int(0), f::String("NULL"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
        {req(wire::ZR_FILECOPY,
             {f::String(folder + "local.txt"), f::String(folder + "c\xF3pia.txt"), f::Boolean(false)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_FILEDIR, {f::String(folder + "*.*"), f::String(""), f::Boolean(false)}), "FileList",
         std::nullopt},
        // 0x81 has no character in cp1252: refused, no file under some other name
        {req(wire::ZR_FILECREATE, {f::String(folder + "x\x81.txt"), f::Int(0), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(0xFFFFFFFF)}}},
        {req(wire::ZR_MAKEDIR, {f::String("C:\\Sa\xED"
                                          "da"),
                                f::Boolean(false)}),
         "Int",
         {{f::Int(0)}}},
        // the 8-bit name as the listing gave it names that file
        {req(wire::ZR_FILEOPEN,
             {f::String(folder + "antigo\xE9.txt"), f::Int(0), f::String("NULL"), f::Boolean(false)}),
         "HandleF",
         {{f::HandleF(1)}}},
        {req(wire::ZR_FILEREADSTRING, {f::HandleF(1), f::Int(20)}),
         "String Int",
         {{f::String("8 bits"), f::Int(6)}}},
        {req(wire::ZR_FILECLOSE, {f::HandleF(1)}), "Boolean", {{f::Boolean(true)}}},
    };
    const std::vector<services::Answer> a = services::runSession(x, nullptr, nullptr, ini);
    ASSERT_EQ(a.size(), x.size());
    EXPECT_EQ(slurp(d.path / utf8Folder / "Pre\xC3\xA7o.txt"), "ok");
    EXPECT_EQ(slurp(d.path / utf8Folder / "c\xC3\xB3pia.txt"), "dados");
    EXPECT_TRUE(fs::is_directory(d.path / "Sa\xC3\xAD" "da"));
    std::set<std::string> listed;
    const services::Answer& dir = a.at(10);
    ASSERT_EQ(dir.fields.size(), 1u) << dir.error;
    for (const ts::FileEntry& e : dir.fields[0].files) listed.insert(e.name);
    EXPECT_EQ(listed, (std::set<std::string>{"antigo\xE9.txt", "c\xF3pia.txt", "local.txt", "Pre\xE7o.txt"}));
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(d.path / utf8Folder)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 5u);  // nothing made for the refused name
}

// A message neither table knows goes on (to the line reader, then the GUI thread).
TEST(FileManagerSession, CodesNeitherTableKnowsAreLeftToTheNextReceiver) {
    TFileManager files;
    TNanforHook lines;
    MESSAGE_ZR_GETRMTTIME time(1);
    MESSAGE_ZR_NANFOREOF eof(1);
    EXPECT_FALSE(files.ExecMessage(time));
    EXPECT_FALSE(lines.ExecMessage(time));
    EXPECT_FALSE(files.ExecMessage(eof));
    EXPECT_TRUE(lines.ExecMessage(eof));
}

}  // namespace

}  // namespace services_filemanager_session_test
