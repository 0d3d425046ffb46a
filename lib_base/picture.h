#pragma once
// The xBase picture engine of edit fields. A picture is "@<function letters> <template>" or a bare
// template; the template has one character per position. The picture turns the field's value into
// a row of cells, the edit field types, deletes and moves through them, and the picture renders the
// text shown and gives the edited value back. TGetSys (getsys.h) binds a value to the picture class
// of its type.
//
// Positions are template indexes; the cursor is passed by reference and updated. Positions outside
// the template are ignored, refused keys leave cell and cursor alone.
#include "lib_base/list.h"
#include "lib_base/stringz.h"

#include <vector>

class AutoChar;

// One cell of a picture.
class TMask {
public:
    virtual ~TMask();
    // The current character, or the fill character when the cell is blank.
    virtual char GetChar() const;
    // Editable: stores a valid key and pushes the old character on to the neighbouring editable cell
    // (leftwards when the insert-leftwards flag is set); the cursor goes to index + 1. A literal
    // moves the cursor past itself and hands the key to the next editable cell.
    virtual void InsertChar(char key, int& pos);
    // Editable: stores a valid key; the cursor goes to the next editable cell (advance) or index + 1.
    // A literal moves the cursor the same way and hands the key on.
    virtual void PutChar(char key, int& pos, bool advance);
    // Editable: the rest of the editable cells moves one cell to the left. A literal hands the call
    // to the next editable cell.
    virtual void DeleteChar();
    // DeleteChar on this cell, cursor after the previous editable cell; a literal hands the call to
    // the previous editable cell.
    virtual void BackSpace(int& pos);
    // True when the key may be stored here; may change the key (upper case).
    virtual bool Validate(char& c) const;

    // Validates and stores c, setting the entered flag.
    bool Set(char c);
    bool IsBlank() const { return ch == ' ' || ch == 0; }

    char tmpl = ' ';             // template character
    char ch = ' ';               // current character
    const char* editSet = "";    // the picture's editable template characters
    bool editable = false;
    char fill = ' ';
    TMask* next = nullptr;       // nearest editable cell after this one
    TMask* prev = nullptr;       // nearest editable cell before this one
    int index = 0;
    bool entered = false;        // stored by typing (cleared on load)
    bool strict = true;
    bool insertLeft = false;

protected:
    // The cell whose character moves here when this cell's character is deleted.
    virtual TMask* ShiftSource() const { return next; }
    // Pushes a character (and its entered flag) on from this cell, leftwards or rightwards, until it
    // is refused or falls off the end.
    void PushOn(char c, bool wasEntered, bool leftwards);
};

// Cells of character pictures: the template character decides what they accept.
class TMaskString : public TMask {
public:
    bool Validate(char& c) const override;
};

// Cells of numeric pictures: digits only, inserted from the right. A deletion does not move digits
// across the decimal point.
class TMaskNumeric : public TMask {
public:
    void InsertChar(char key, int& pos) override;
    bool Validate(char& c) const override;
    int point = 0; // decimal-point position of the picture

protected:
    TMask* ShiftSource() const override;
};

class TMaskDate : public TMask {
public:
    bool Validate(char& c) const override;
};

class TMaskBool : public TMask {
public:
    bool Validate(char& c) const override;
};

class TPicture {
public:
    explicit TPicture(const char* editSet);
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    virtual ~TPicture();

    virtual void InsertChar(char key, int& pos);
    virtual void PutChar(char key, int& pos);
    virtual void DeleteChar(int& pos);
    virtual void BackSpace(int& pos);
    // Empties the cells, parses the picture and creates and links one cell per template position.
    virtual void Build();
    // Function letters and template from the picture text.
    virtual void Parse();
    virtual void SetTemplateChars(const char* set);
    // The edited value into out (a text of at most size - 1 characters, or a double).
    virtual void GetValue(void* out, int size) = 0;
    virtual void GetDisplayTextBuf(AutoChar& out);
    // The text shown without focus: cells and literals, then the function letters applied.
    virtual void GetDisplayText(char* buffer, int size);
    // Loads the bound value into the cells.
    virtual void LoadValue() = 0;
    virtual void ParseFunction(char letter, int position) = 0;
    // Applies one function letter to the NUL-terminated text in buffer.
    virtual void ApplyFunction(char letter, char* buffer) = 0;
    virtual void GetHomePos(int& out);
    virtual void CreateCells(int n) = 0;
    virtual void GetEditTextBuf(AutoChar& out);
    // The text shown while editing.
    virtual void GetEditText(char* buffer, int size);
    // The editable cells' characters packed, then the function letters applied.
    virtual void GetRawText(AutoChar& out);
    // Whether typing the key at the position would be taken: the editable cell there (or the next
    // one after a literal) validates it. The edit field asks before a key replaces a selection, so
    // that a refused key leaves the value as it was.
    virtual bool Accepts(char key, int pos) const;

    // ---- editing as the edit field edits: at the cursor, or over a selection [start, end) ----
    // The operations above are the cells' own; these are what a person's keys do with them. A key
    // that is not taken returns false and changes nothing (the selection included).
    //
    // Positional pictures (a template with literals, dates, logical values): the selected editable
    // cells are emptied in place and the literals stay, and a key typed over the selection fills
    // them from its first editable cell on. Character pictures whose every cell is editable edit as
    // text (TPictureString). Numbers have their own rule (TPictureNumeric).
    virtual bool TypeOver(char key, int start, int end, int& pos, bool insert);
    virtual bool TypeAt(char key, int& pos, bool insert);
    // Delete and BackSpace over a selection empty it alike; the cursor goes to its start.
    virtual void EraseRange(int start, int end, int& pos);
    // Delete (`backspace` false) or BackSpace at the cursor.
    virtual void EraseAt(bool backspace, int& pos);
    // Whether the selection holds every editable cell (the whole value).
    bool CoversAll(int start, int end) const;
    // Whether inserting the key at the position would push a character out of the field, or into
    // a cell that refuses it (where the cells' own insertion would lose it).
    bool InsertLoses(char key, int pos) const;
    // A pasted text typed as keys from the selection [start, end) (the cursor when empty), the text
    // shown taken after each key as the field takes it. All or nothing: when a character is not
    // taken (blanks and the template's literals excepted, which a text copied from a field shows)
    // the paste does not fit and nothing changes; false then.
    bool Paste(const char* text, int start, int end, int& pos, bool insert);

    // What typing may change, kept so that a paste that does not fit leaves the field as it was.
    struct State {
        struct Cell {
            char ch;
            bool entered;
            bool insertLeft;
        };
        std::vector<Cell> cells;
        int runPos = -1;
        bool flags[4] = {};
    };
    virtual State SaveState() const;
    virtual void RestoreState(const State& s);
    // Whether a character a paste holds is one the field shows beside its value (a blank, a
    // literal of the template), left out of a paste rather than refused.
    virtual bool ShownBesideTheValue(char c) const;
    // Whether the character is a literal of the template beside the place a paste types at.
    virtual bool LiteralBeside(char c, int at) const;

    // Binds the value buffer (not owned) read by LoadValue.
    void SetValue(void* value) { m_value = value; }
    // Keeps the picture text (unless it is "@" without letters), builds and loads the value.
    void SetPicture(const char* text);
    // Every editable cell blank, not entered.
    void Clear();
    // Clear, then each editable cell at index i < n takes text[i] (invalid characters leave a blank).
    void LoadText(const char* text, int n);
    // Index of the last cell stored by typing, -1 when none.
    int LastEnteredCell() const;

    int Length() const { return m_length; }
    const tString& Template() const { return m_template; }
    const tString& PictureText() const { return m_picture; }
    const tString& Functions() const { return m_functions; }
    bool HasFunction(char letter) const;
    TMask* Cell(int i) const { return m_cells[i]; }
    // The first editable cell, null when none.
    TMask* FirstEditable() const;

protected:
    // Gives every cell its template character, index, flags and neighbours.
    void LinkCells();
    // Every cell blank, not entered, inserting rightwards (before a load).
    void ResetCells();
    // Recomputes the neighbour links after editable flags changed.
    void RelinkNeighbours();
    // Applies every function letter to the buffer.
    void ApplyFunctions(char* buffer);
    void SetTemplate(const tString& t);
    // Whether typed characters push the old ones towards the start ('<').
    virtual bool InsertsLeftwards() const { return false; }

    tAutoArray<TMask> m_cells;
    int m_length = 0;
    tString m_editSet;
    char m_fill = ' ';
    bool m_strict = true;
    void* m_value = nullptr;
    tString m_picture;
    tString m_template;
    tString m_functions; // the function letters (up to the first blank after "@")
    int m_functionStart = -1; // index of the first letter inside the picture text
    bool m_zFlag = false;
    bool m_nFlag = false;
    bool m_built = false;
    // Where the keys typed over a selection go on (the cursor they left), -1 when they do not: a
    // character field keeps inserting them there, in either typing mode, until another key or a
    // cursor placed elsewhere ends the replacement.
    int m_runPos = -1;
};

// Character pictures (value: a NUL-terminated text).
class TPictureString : public TPicture {
public:
    TPictureString();

    void InsertChar(char key, int& pos) override;
    void PutChar(char key, int& pos) override;
    void Parse() override;
    void GetValue(void* out, int size) override;
    void GetDisplayText(char* buffer, int size) override;
    void LoadValue() override;
    void ParseFunction(char letter, int position) override;
    void ApplyFunction(char letter, char* buffer) override;
    void GetHomePos(int& out) override;
    void CreateCells(int n) override;
    void GetEditText(char* buffer, int size) override;
    bool Accepts(char key, int pos) const override;
    // A field whose every cell is editable edits as text: what is selected goes and the rest closes
    // up, the keys typed over it take its place (inserted, in either typing mode) and the rest
    // follows them; inserting moves the rest on, blanks between words included, and a key that
    // would push a character out of the field is refused. Other character pictures are positional.
    bool TypeOver(char key, int start, int end, int& pos, bool insert) override;
    bool TypeAt(char key, int& pos, bool insert) override;
    void EraseRange(int start, int end, int& pos) override;
    void EraseAt(bool backspace, int& pos) override;
    bool EditsAsText() const;

    void SetMaskChar(char c) { m_maskChar = c; }
    void SetKeepAccents(bool on) { m_keepAccents = on; }
    void SetPassword(bool on) { m_password = on; }
    int ScrollWidth() const { return m_scrollWidth; }
    bool RightToLeft() const { return m_leftFlag; }

    // Latin letters with grave, acute, circumflex or tilde and the cedilla lose their accent.
    static unsigned char RemoveAccent(unsigned char c);
    // Upper case by the thread's code page (cp1251, cp1252; ASCII only for UTF-8).
    static unsigned char UpperCase(unsigned char c);

protected:
    bool InsertsLeftwards() const override { return m_leftFlag; }

private:
    char ConvertKey(char c) const;
    // The insert a key goes through: mask character, right-to-left entry, pending rebuild.
    void TypeKey(char key, int& pos, bool insert);
    // Text insertion of the converted key at cell i: the characters from there on move one cell on
    // (leftwards with '<'); false, nothing changed, when one would fall out or a cell refuses.
    bool InsertText(char key, int i, int& pos);
    // Right-to-left text: the cell a key typed at the cursor goes into (the one before it, or the
    // one before the text when the cursor is in the blanks in front of it), -1 when none.
    int LeftEntryCell(int pos) const;

    bool m_rFlag = false;
    bool m_iFlag = false;
    bool m_sFlag = false;
    char m_maskChar = 0;
    bool m_rebuildPending = false;
    int m_scrollWidth = 0;
    bool m_keepAccents = false;
    bool m_password = false;
    bool m_leftFlag = false;
    bool m_startEmpty = false; // the template came from "@n" marks in the value
};

// Logical pictures: the edit field converts the value itself.
class TPictureBool : public TPicture {
public:
    TPictureBool();
    // A key replaces the value in either typing mode (nothing is pushed on).
    bool TypeAt(char key, int& pos, bool insert) override;
    void GetValue(void* out, int size) override;
    void LoadValue() override;
    void ParseFunction(char letter, int position) override;
    void ApplyFunction(char letter, char* buffer) override;
    void CreateCells(int n) override;
};

// Numeric pictures (value: a double). Digits enter from the right of the integer part.
class TPictureNumeric : public TPicture {
public:
    TPictureNumeric();

    void InsertChar(char key, int& pos) override;
    void PutChar(char key, int& pos) override;
    void DeleteChar(int& pos) override;
    void Build() override;
    void Parse() override;
    void GetValue(void* out, int size) override;
    void GetDisplayText(char* buffer, int size) override;
    void LoadValue() override;
    void ParseFunction(char letter, int position) override;
    void ApplyFunction(char letter, char* buffer) override;
    void GetHomePos(int& out) override;
    void CreateCells(int n) override;
    void GetEditText(char* buffer, int size) override;
    bool Accepts(char key, int pos) const override;
    // A key typed over the whole number starts a new number, entered as on the calculator; typed
    // over part of it, the selected digits go (as Delete takes them out) and the keys take their
    // place, inserted until another key or the cursor placed elsewhere ends the replacement, as
    // they are after Delete or BackSpace over the same selection. At the cursor a digit goes into
    // the integer part where the cursor is, inserted (replacing the digit there in overwrite mode,
    // except at the point, where digits enter from the right) as a text editor would, and fills
    // the decimal places from the cursor on; a digit the cells cannot hold is refused. Delete and
    // BackSpace take digits out (the selected ones, or the one at or before the cursor) and the
    // rest closes up as in a text editor; the point and the separators stay. '-' and the decimal
    // key act as on the calculator, the thousands separator's key changes nothing, and '<' enters
    // every digit from the right.
    bool TypeOver(char key, int start, int end, int& pos, bool insert) override;
    bool TypeAt(char key, int& pos, bool insert) override;
    void EraseRange(int start, int end, int& pos) override;
    void EraseAt(bool backspace, int& pos) override;
    State SaveState() const override;
    void RestoreState(const State& s) override;
    // Only blanks: the thousands separators of a pasted amount come as blanks (the field's paste),
    // and a separator the number does not take is no part of it.
    bool ShownBesideTheValue(char c) const override { return c == ' ' || c == 0; }
    // A number's point and separators are keys (the decimal key, the thousands separator).
    bool LiteralBeside(char, int) const override { return false; }
    // The key of the thousands separator as the field shows it ('.' with 'E' in decimal mode 0,
    // else ','), 0 when the template has none or shows it as a blank: typed, it is the separator
    // it shows and changes nothing. The other of ',' and '.' is the decimal key.
    char GroupKey() const;

    // Integer digits right-aligned against the point, leading zeros dropped (unless 'N' or 'Z').
    void Normalize();
    // Blanks every digit cell; the number becomes empty (and no longer too large). The sign stays:
    // '-' toggles it and then clears the digits.
    void ClearNumber();
    // ClearNumber, and the number is positive again: the field emptied for new typing.
    void Empty();
    bool IsOverflow(double magnitude) const;

    void SetDecimalMode(int mode) { m_decimalMode = mode; }
    int PointPosition() const { return m_point; }
    int Decimals() const { return m_decimals; }
    bool IsNegative() const { return m_negative; }
    bool IsOverflowed() const { return m_overflow; }
    bool IsEmpty() const { return m_empty; }
    bool HasLeftFunction() const { return m_leftFlag; }
    bool EApplied() const { return m_eApplied; }
    int DecimalMode() const { return m_decimalMode; }
    // True when the first digit cell (the second when negative) holds a digit.
    bool FirstDigitFilled() const;

private:
    // The editable cell at or before index i, null when none.
    TMask* EditableAtOrBefore(int i) const;
    // The digits of the cells with the point, e.g. "123.4"; false when longer than 50 characters.
    bool DigitText(char* out, int size) const;
    // `sign`: a negative number shows its '-' at position 0.
    void BuildDisplay(char* buffer, int size, bool sign);

    struct Digit {
        char ch;
        bool entered;
    };
    // The editable cells before and after the point, left to right.
    std::vector<TMask*> IntegerCells() const;
    std::vector<TMask*> DecimalCells() const;
    // The integer digits as the number reads them (leading zeros dropped unless 'N', but a zero
    // typed for a sign kept) and, in `before`, how many of them stand before position p.
    std::vector<Digit> IntegerDigits(int p, int* before) const;
    // Leading zeros dropped from typed digits, `k` (a digit index) following them.
    void DropLeadingZeros(std::vector<Digit>& digits, int& k) const;
    // The digits right-aligned against the point.
    void WriteIntegerDigits(const std::vector<Digit>& digits);
    // The cursor before integer digit k of n written (at the point when k is n).
    int IntegerCursor(int k, int n) const;
    // How many integer digits fit (one cell less for a sign).
    int IntegerRoom() const;
    // Decimal j goes; the decimals after it move one place left.
    void RemoveDecimal(int j);
    // Where the edit text shows a negative number's sign ('-' or '('), the template length when
    // it follows the text (" DB", ")"), -1 when there is none.
    int SignPosition();

    int m_point = 0;
    int m_decimals = 14;
    bool m_negative = false;
    int m_firstEditable = -1;
    bool m_overflow = false;
    bool m_empty = true;
    bool m_xFlag = false;
    bool m_openFlag = false;  // '('
    bool m_closeFlag = false; // ')'
    bool m_cFlag = false;
    bool m_leftFlag = false;  // '<'
    int m_decimalMode = 0;
    bool m_eApplied = false;
    double m_loaded = 0;      // the value that did not fit, given back while it is shown as '*'
    bool m_runNegative = false; // the sign the keys replacing a selection go under
};

// Date pictures (value: a date serial). Day, month and year fields are placed by the date format.
class TPictureDate : public TPicture {
public:
    TPictureDate();

    void Parse() override;
    void GetValue(void* out, int size) override;
    void LoadValue() override;
    void ParseFunction(char letter, int position) override;
    void ApplyFunction(char letter, char* buffer) override;
    void CreateCells(int n) override;
    void GetEditText(char* buffer, int size) override;
    // Digits are typed and erased in place, in either typing mode: none moves from one part of the
    // date into another.
    bool TypeAt(char key, int& pos, bool insert) override;
    void EraseAt(bool backspace, int& pos) override;

    void SetDateFormat(const char* format);
    void SetFourDigitYear(bool on) { m_fourDigit = on; }
    void SetPivot(int year) { m_pivot = year; }
    bool FourDigitYear() const { return m_fourDigit; }
    char Separator() const { return m_separator; }
    int DayFirst() const { return m_dayFirst; }
    int MonthFirst() const { return m_monthFirst; }
    int YearFirst() const { return m_yearFirst; }

private:
    int ReadField(int first, int last, int maxDigits) const;
    // Whether every cell of the field (positions first..last) holds a digit.
    bool FieldFilled(int first, int last) const;
    void WriteField(int first, int last, const char* digits);

    tString m_format;
    bool m_fourDigit = false;
    bool m_eFlag = false;
    int m_dayFirst = -1, m_dayLast = -1;
    int m_monthFirst = -1, m_monthLast = -1;
    int m_yearFirst = -1, m_yearLast = -1;
    int m_pivot = 1950;
    char m_separator = '/';
    // The year of the loaded date: a two-digit year nobody typed keeps its century (the pivot
    // reads only the years typed). 0 when none was loaded.
    int m_loadedYear = 0;
};
