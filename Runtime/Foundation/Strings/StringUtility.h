#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Comparisons on NUL-terminated texts; the case-insensitive forms fold only
// the ASCII letters A to Z.
int StrCmp(const char* a, const char* b);
int CaseInsensitiveCompare(const char* a, const char* b);
int StrNCaseCmp(const char* a, const char* b, size_t count);
bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength);

inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Parsing.
// Decimal, saturated to the 32-bit range like the 32-bit long conversion.
int StringToInt(const char* text);
uint64_t StringToUInt64(const char* text);
// Optional sign, digits, optional '.' and digits; no exponent. consumed (when
// not null) receives the number of characters read.
float ParseFloat(const char* text, int* consumed = nullptr);

struct NumberTextCheck
{
    bool isNumber;
    // Characters scanned: the whole length, or the index of the first
    // character that is not part of a number.
    size_t length;
};
NumberTextCheck CheckNumberText(const char* text);
NumberTextCheck CheckNumberString(const String& text);
// count pairs of hexadecimal digits (either case) into count bytes; false
// (out partly written) at the first character that is not a hex digit.
bool HexToBytes(const char* text, size_t count, uint8_t* out);

// Formatting.
String FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
String FormatStringV(const char* format, va_list args);
// Formats through a 10240-byte stack buffer; a longer text is formatted into
// a buffer of its own length, so nothing is cut off.
String FormatStringToBuffer(const char* format, ...) __attribute__((format(printf, 1, 2)));
int FormatToBuffer(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatToBuffer(char* buffer, size_t capacity, const char* format, va_list args);
String IntToString(int value);
String UnsignedToString(unsigned value);
String Int64ToString(int64_t value);
String UInt64ToString(uint64_t value);
String DoubleToString(double value);
// 2 x count lower-case hex digits, no NUL.
void BytesToHex(const void* data, size_t count, char* out);
String BytesToHexText(const void* data, size_t count);
String FormatBytes(int64_t bytes);
void AppendInt(String& builder, int value);
void AppendUnsigned(String& builder, unsigned value);

// Building and cutting.
String ConcatStrings(const String& a, const String& b);
String ConcatStringAndText(const String& string, const char* text);
String JoinWithSeparator(const String& a, const char* separator, const String& b);
String TrimString(const String& text, const char* characters);
void ReplaceAll(String& text, const char* find, const char* replaceWith, size_t start = 0);
// Non-empty pieces between separators; maximumParts below 1 means no limit.
void SplitString(const String& text, char separator, std::vector<String>& outList, int maximumParts = 0);

// A {pointer, count} view.
template <typename T> struct SmallVector
{
    T* data = nullptr;
    size_t count = 0;
    void Clear()
    {
        data = nullptr;
        count = 0;
    }
};

// Time.
// 100-ns ticks since 1601-01-01 as a timestamp of seconds since 1970-01-01.
struct FileTimestamp
{
    uint16_t secondsHigh; // bits 32 to 47 of the seconds
    uint16_t ticks;       // low 16 bits of the ticks left after the seconds
    uint32_t secondsLow;  // low 32 bits of the seconds
};
static_assert(sizeof(FileTimestamp) == 8);
void FileTimeToTimestamp(uint64_t fileTime, FileTimestamp& out);
