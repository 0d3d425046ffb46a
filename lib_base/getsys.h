#pragma once
// The picture engine as the edit field holds it: binds the field's value buffer and its type
// letter to a picture object of the matching class ('C' text, 'N' number, 'D' date, 'L' logical)
// and forwards the typing and rendering operations to it. Every operation does nothing while there
// is no picture (no value bound).
//
// Value buffers (not owned): 'C' a NUL-terminated text (with the password flag the cells hold an
// 'x' for every character: a password field keeps its real text itself), 'N' and 'D' a double
// (a date serial for 'D'), 'L' a byte (the edit field converts logical values itself).
#include "lib_base/stringz.h"

#include <memory>

class AutoChar;
class TPicture;

class TGetSys {
public:
    TGetSys();
    TGetSys(const TGetSys&) = delete;
    TGetSys& operator=(const TGetSys&) = delete;
    virtual ~TGetSys();

    // Binds the value and rebuilds.
    void SetVar(void* buffer, char type);
    // Stores the picture text and rebuilds.
    void SetPicture(const char* text);
    // Stores the picture text and unbinds the value, without rebuilding.
    void InitPicture(const char* text);
    // Date format (an empty one keeps "mm/dd/yy"), pivot year (0 keeps the current one) and the
    // four-digit-year flag, used at the next rebuild.
    void SetDateFormat(const char* format, int pivot, bool fourDigit);
    // Mask character of character fields (0 = none); reaches a character picture at once.
    void SetMaskChar(char c);
    void SetKeepAccents(bool on);
    void SetPassword(bool on);
    // Decimal mode of numeric fields with the 'E' function: 0 "1.234,50", 2 "1 234,50".
    void SetDecimalMode(int mode);
    // Replaces the picture object by one for the bound type; an unknown type letter is an assertion.
    void Rebuild();

    void GetValue(void* out, int size);
    void GetDisplayText(char* buffer, int size);
    void GetRawText(AutoChar& out);
    void InsertChar(char key, int& pos);
    void PutChar(char key, int& pos);
    void DeleteChar(int& pos);
    void BackSpace(int& pos);
    void GetHomePos(int& out);
    void GetEditText(char* buffer, int size);
    // Every cell blank; a number also becomes empty and positive.
    void Clear();
    // Whether typing the key at the position would be taken (true without a picture).
    bool Accepts(char key, int pos) const;
    // The edit field's keys as a person types them: a key at the cursor `pos`, or over the
    // selection [start, end) when it is not empty. False when the key is not taken: nothing changed,
    // the selection included. `pos` is the cursor afterwards.
    bool TypeKey(char key, int start, int end, int& pos, bool insert);
    // A pasted text typed from the selection [start, end) or the cursor, all or nothing: false,
    // nothing changed, when it does not fit the picture (a character it holds is not taken; blanks
    // and the template's literals are left out).
    bool Paste(const char* text, int start, int end, int& pos, bool insert);
    // Delete, or BackSpace, at the cursor `pos` or over the selection [start, end); a cursor left
    // at 0 goes to the home position, but in a number.
    void EraseKey(bool backspace, int start, int end, int& pos);

    // Visible width of a character field with the 'S' function, else 0.
    int GetScrollWidth() const;
    // Numeric: position of the decimal point (the template length without one); else the length.
    int GetLength() const;
    // Whether typing has filled the field, so that the edit field moves on.
    bool IsFull() const;
    // Numeric: the decimal separator shown (',' with the 'E' function in decimal modes 0 and 2);
    // 0 for other types.
    char GetDecimalPoint() const;

    TPicture* Picture() const { return m_picture.get(); }
    char Type() const { return m_type; }

private:
    void* m_value = nullptr;
    tString m_pictureText;
    char m_type = 'U';
    std::unique_ptr<TPicture> m_picture;
    tString m_dateFormat;
    int m_pivot = 0;
    bool m_fourDigit = false;
    char m_maskChar = 0;
    bool m_keepAccents = false;
    bool m_password = false;
    int m_decimalMode = 0;
};
