/*
 * Maps X keysyms and Linux input keys to engine key codes, and engine codes back to Linux keys. A
 * keysym passes through a chain of ranges, first Latin-1, then keypad digits and function keys,
 * and then a linear search of a small table. Linux keys index a 256-entry array filled at compile
 * time, and the reverse lookup scans that same array, so the two directions cannot drift apart. In
 * both directions 0 means that there is no counterpart.
 */
#include "Runtime/Devices/Linux/X11KeyTable.h"

#include <array>
#include <cstddef>

namespace
{
struct KeySymEntry
{
    unsigned long keysym;
    int code;
};

// Symbols outside the Latin-1 range that have a code.
constexpr KeySymEntry kKeySymCodes[] = {
    {0xff08, 8},
    {0xff09, 9},
    {0xff0d, 13},
    {0xff13, 19},
    {0xff1b, 27},
    {0xffff, 127},
    {0xffe3, 306},
    {0xffe4, 305},
    {0xffe1, 304},
    {0xffe2, 303},
    {0xffe9, 308},
    {0xffea, 307},
    {0xffeb, 310},
    {0xffec, 309},
    {0xff67, 319},
    {0xffe5, 301},
    {0xff7f, 300},
    {0xff14, 302},
    {0xff55, 280},
    {0xff56, 281},
    {0xff57, 279},
    {0xff50, 278},
    {0xff51, 276},
    {0xff52, 273},
    {0xff53, 275},
    {0xff54, 274},
    {0xff61, 317},
    {0xff63, 277},
    // keypad: the digits, the navigation keys (Num Lock off), the operators and Enter
    {0xff95, 278},
    {0xff96, 276},
    {0xff97, 273},
    {0xff98, 275},
    {0xff99, 274},
    {0xff9a, 280},
    {0xff9b, 281},
    {0xff9c, 279},
    {0xff9e, 277},
    {0xff9f, 127},
    {0xffaa, 268},
    {0xffab, 270},
    {0xffad, 269},
    {0xffae, 266},
    {0xffaf, 267},
    {0xff8d, 271},
    {0xfe03, 307},
    {0xff7e, 307},
};

int LatinKeyCode(unsigned long keysym)
{
    if (keysym == 0x20)
        return 32;
    if (keysym >= 0x30 && keysym <= 0x39)
        return int(keysym);
    if (keysym >= 0x61 && keysym <= 0x7a)
        return int(keysym);
    // Capitals fold onto the lower-case code, so 0x41 (A) gives 65 + 32 = 97, the same as 0x61
    // (a).
    if (keysym >= 0x41 && keysym <= 0x5a)
        return int(keysym) + 32;
    switch (keysym)
    {
    case ';':
    case '=':
    case ',':
    case '-':
    case '.':
    case '/':
    case '`':
    case '[':
    case '\\':
    case ']':
    case '\'':
        return int(keysym);
    default:
        return 0;
    }
}

// Linux input keys 0..255 to key codes (United States places).
constexpr std::array<int, 256> BuildLinuxKeyTable()
{
    // Value initialisation zeroes the array, so a key not assigned below reports no code.
    std::array<int, 256> t{};
    t[1] = 27;
    for (int k = 2; k <= 10; ++k)
        t[k] = 49 + (k - 2); // 1..9
    t[11] = 48;
    t[12] = 45;
    t[13] = 61;
    t[14] = 8;
    t[15] = 9;
    const char row1[] = "qwertyuiop";
    for (int i = 0; i < 10; ++i)
        t[16 + i] = row1[i];
    t[26] = 91;
    t[27] = 93;
    t[28] = 13;
    t[29] = 306;
    const char row2[] = "asdfghjkl";
    for (int i = 0; i < 9; ++i)
        t[30 + i] = row2[i];
    t[39] = 59;
    t[40] = 39;
    t[41] = 96;
    t[42] = 304;
    t[43] = 92;
    const char row3[] = "zxcvbnm";
    for (int i = 0; i < 7; ++i)
        t[44 + i] = row3[i];
    t[51] = 44;
    t[52] = 46;
    t[53] = 47;
    t[54] = 303;
    t[55] = 268;
    t[56] = 308;
    t[57] = 32;
    t[58] = 301;
    for (int k = 59; k <= 68; ++k)
        t[k] = 282 + (k - 59); // F1..F10
    t[69] = 300;
    t[70] = 302;
    // Keypad digits are 256 plus the digit, laid out as on the pad: 71 to 73 are 7 to 9, 75 to 77
    // are 4 to 6, 79 to 81 are 1 to 3.
    t[71] = 263;
    t[72] = 264;
    t[73] = 265;
    t[74] = 269;
    t[75] = 260;
    t[76] = 261;
    t[77] = 262;
    t[78] = 270;
    t[79] = 257;
    t[80] = 258;
    t[81] = 259;
    t[82] = 256;
    t[83] = 266;
    // Shares code 92 with key 43, so two physical keys give one code.
    t[86] = 92;
    t[87] = 292;
    t[88] = 293;
    t[96] = 271;
    t[97] = 305;
    t[98] = 267;
    t[99] = 317;
    t[100] = 307;
    t[102] = 278;
    t[103] = 273;
    t[104] = 280;
    t[105] = 276;
    t[106] = 275;
    t[107] = 279;
    t[108] = 274;
    t[109] = 281;
    t[110] = 277;
    t[111] = 127;
    t[119] = 19;
    t[125] = 310;
    t[126] = 309;
    t[127] = 319;
    t[183] = 294;
    t[184] = 295;
    t[185] = 296;
    return t;
}
constexpr std::array<int, 256> kLinuxKeyCodes = BuildLinuxKeyTable();
} // namespace

int KeySymToKeyCode(unsigned long keysym)
{
    if (keysym < 0x100)
        return LatinKeyCode(keysym);
    // For example, 0xffb5 is keypad 5 and gives 256 + 5 = 261.
    if (keysym >= 0xffb0 && keysym <= 0xffb9)
        return 256 + int(keysym - 0xffb0); // keypad digits
    // For example, 0xffc9 is F12 and gives 282 + 11 = 293, which matches Linux key 88.
    if (keysym >= 0xffbe && keysym <= 0xffcc)
        return 282 + int(keysym - 0xffbe); // F1..F15
    for (const KeySymEntry& entry : kKeySymCodes)
        if (entry.keysym == keysym)
            return entry.code;
    return 0;
}

bool IsAltGrKeySym(unsigned long keysym)
{
    return keysym == 0xfe03 || keysym == 0xff7e;
}

int LinuxKeyToKeyCode(int linuxKey)
{
    return linuxKey >= 0 && linuxKey < 256 ? kLinuxKeyCodes[size_t(linuxKey)] : 0;
}

int KeyCodeToLinuxKey(int keyCode)
{
    if (keyCode <= 0)
        return 0;
    // The lowest key wins when a code appears twice: 92 gives 43, never 86.
    for (size_t k = 0; k < kLinuxKeyCodes.size(); ++k)
        if (kLinuxKeyCodes[k] == keyCode)
            return int(k);
    return 0;
}
