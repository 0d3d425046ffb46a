#include "lib_base/nanfor.h"

#include "lib_base/appseam.h"
#include "lib_base/buildvariant.h"
#include "lib_base/localefunc.h"

namespace {
constexpr int kLineBuffer = 1024;
}

tNanFor::tNanFor() : tDiskManLocal("", "") { m_line.Reserve(2048); }

tNanFor::~tNanFor() = default;

void tNanFor::ReadCurrentLine() {
    if (!IsOpen()) return;
    char* buf = m_line.GetBuffer(kLineBuffer + 1);
    int n = FileReadLine(m_handle, buf, kLineBuffer);
    if (n <= 0) {
        m_eof = 1;
        m_line.SetLength(0);
        return;
    }
    int length = n;
    if (n > 1 && buf[n - 2] == 0) length = n - 2;
    else if (buf[n - 1] == 0) length = n - 1;
    m_line.SetLength(length);
    m_eof = 0;
    // The byte-order mark marks a UTF-8 file; it is never part of the first line, also when the
    // line is read again after GoTop or Goto(1). The earlier build knows no such mark: its lines
    // are handed out as stored.
    if (m_record == 0 && length >= 3 && !isEarlierBuild() && static_cast<unsigned char>(buf[0]) == 0xEF &&
        static_cast<unsigned char>(buf[1]) == 0xBB && static_cast<unsigned char>(buf[2]) == 0xBF) {
        m_mode = 1;
        m_line.Delete(0, 3);
    }
}

int tNanFor::Open(tString path) {
    if (IsOpen()) Close();
    // The mode belongs to the file: a plain file read after a UTF-8 one is read as plain text.
    m_mode = 0;
    m_handle = FileOpen(path.c_str(), 0, 0, nullptr, true);
    if (m_handle < 1) return m_handle;
    GoTop();  // a byte-order mark sets the UTF-8 mode
    return m_handle;
}

void tNanFor::Close() {
    if (!IsOpen()) return;
    FileClose(m_handle);
    m_handle = 0;
}

void tNanFor::GoTop() {
    if (!IsOpen()) return;
    FileSeek(m_handle, 0, 0);
    m_record = 0;
    ReadCurrentLine();
}

bool tNanFor::ReadLn(tString& out) {
    if (!IsOpen()) return false;
    if (m_mode == 0) out = m_line;
    else convertCodePage(CodePageUtf8, threadCodePage(), m_line, out);
    return true;
}

bool tNanFor::Skip(int n) {
    if (!IsOpen() || n < 1) return false;
    for (int i = 0; i < n && !m_eof; ++i) {
        m_record = FilePos(m_handle);
        ReadCurrentLine();
    }
    return true;
}

bool tNanFor::Eof() { return m_eof != 0; }

int tNanFor::RecNo() { return m_record + 1; }

bool tNanFor::Goto(int n) {
    // Positions count from 1: there is no line before the first (and n - 1 must not wrap).
    if (!IsOpen() || n < 1) return false;
    FileSeek(m_handle, n - 1, 0);
    m_record = n - 1;
    ReadCurrentLine();
    return true;
}

int tNanFor::LastRec() {
    if (!IsOpen()) return 0;
    int p = FilePos(m_handle);
    FileSeek(m_handle, 0, 0);
    char scratch[kLineBuffer];
    int count = 0;
    while (FileReadLine(m_handle, scratch, kLineBuffer) > 0) ++count;
    FileSeek(m_handle, p, 0);
    return count;
}
