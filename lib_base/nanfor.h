#pragma once
// tNanFor: reads a local text file line by line for the server, with the operations of an xBase
// text-file library (open, read the current line, skip, go to the top or to a remembered
// position, end test, line count). A reader holds at most one open file. A file that starts with
// the UTF-8 byte-order mark is delivered in the calling thread's code page (not in the earlier
// build, which hands out every line as stored, the mark included).
//
// Positions (RecNo, Goto) are the byte offset of a line plus 1, not line numbers. Lines longer
// than 1023 bytes come in pieces of 1023 bytes, each counting as a line.
#include "lib_base/diskman.h"

class tNanFor : public tDiskManLocal {
public:
    tNanFor();
    ~tNanFor() override;

    // Opens the file (read only, lower-cased path) and reads its first line: the handle number,
    // or the failing result (<= 0; LastError() has the FE code).
    virtual int Open(tString path);
    virtual void Close();
    virtual void GoTop();
    // Mode 0: out := the line. UTF-8 file: the line converted to the thread's code page is
    // appended to out. False without an open file.
    virtual bool ReadLn(tString& out);
    virtual bool Skip(int n);
    virtual bool Eof();
    virtual int RecNo();
    virtual bool Goto(int n);
    virtual int LastRec();

    int Mode() const { return m_mode; }

private:
    void ReadCurrentLine();
    bool IsOpen() const { return m_handle > 0; }

    int m_record = 0;
    tString m_line;
    unsigned char m_eof = 0;
    int m_handle = 0;
    int m_mode = 0;
};
