#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/WString.h"

// Converts NUL-terminated UTF-8 into a UTF-16 buffer of capacity units (the
// terminator included). Answers the units written with the terminator, or 0
// with an empty text in the buffer when the text is ill-formed or does not
// fit.
size_t Utf8ToWide(const char* text, char16_t* buffer, size_t capacity);
// Utf8ToWide, then every '/' becomes '\'.
size_t Utf8ToWindowsPath(const char* text, char16_t* buffer, size_t capacity);

// One numbered insert of a system message: a number or a UTF-16 text.
class SystemMessageInsert
{
public:
    SystemMessageInsert(int value) : m_Number(int64_t(value)) {}
    SystemMessageInsert(unsigned value) : m_Number(int64_t(value)) {}
    SystemMessageInsert(int64_t value) : m_Number(value) {}
    SystemMessageInsert(uint64_t value) : m_Number(int64_t(value)) {}
    SystemMessageInsert(const char16_t* text) : m_Text(text ? text : u""), m_IsText(true) {}

    bool IsText() const { return m_IsText; }
    int64_t GetNumber() const { return m_Number; }
    const char16_t* GetText() const { return m_Text; }

private:
    int64_t m_Number = 0;
    const char16_t* m_Text = nullptr;
    bool m_IsText = false;
};

// The system message formatter: %1 to %99 take the inserts, optionally with
// a printf conversion between '!' ("%1!#x!"; !s! by default); %0 ends the
// message; %%, "% ", %., %! give the character, %n a line break, %r a
// carriage return and %t a tab. A reference to a missing insert, or a text
// conversion of a number (or the reverse), fails the message: empty result.
StdWString FormatSystemMessage(const char16_t* messageTemplate, std::initializer_list<SystemMessageInsert> inserts);

// The system's text for an error code (a system error number here), empty
// when it has none.
String GetSystemErrorText(int code);
// "Operation has failed with error %1!#x!: %2!s!" with the code and its text.
String DescribeSystemError(int code);
// The system's text for the code, or "Unknown error [%i]".
String WinErrorToString(int code);
