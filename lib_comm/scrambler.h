#pragma once
// The field scrambler: edit fields whose value must not travel as plain text carry it with every
// byte rotated within its 8 bits. Not a cipher: it takes no key. The rotation amounts come from a
// schedule shared with the server: two arrangements (phases) of seven amounts each, amount i % 7
// for byte i.
//
// The schedule is a setting (section "security", key "scrambleschedule"): fourteen digits 0-7,
// the seven amounts of phase 0, then the seven of phase 1, optionally split by a ',' or a blank
// ("3157246,5271364"). The default is DefaultSchedule; the server must use the same schedule.
class tString;

struct tScrambleSchedule {
    static constexpr const char* DefaultSchedule = "3157246,5271364";
    static constexpr int Amounts = 7;

    unsigned char amounts[2][Amounts];

    tScrambleSchedule();
    // Replaces the schedule by the text's amounts; false (nothing changed) for any other text.
    bool SetFromText(const char* text);
};

// The process-wide schedule (the default until the settings replace it).
tScrambleSchedule& scrambleSchedule();

// Fills `output` (resized to the input's length) with the input's bytes rotated by the schedule
// of the phase: to the right when `left` is clear, to the left when it is set, and the other way
// round in phase 1. The inverse is the same call with the other direction and the same phase.
void scrambleFieldValue(const tString& input, tString& output, bool left, bool phase);
