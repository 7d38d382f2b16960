#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// HTTP header names and values of a request or of one response, ordered by
// name without regard to ASCII letter case (CompareHeaderNames), which is the
// order they are listed and sent in. A name keeps the spelling it was first
// set with.
class HttpHeaderMap
{
public:
    using Entry = std::pair<String, String>;

    // Always succeeds (0): a new name is added; an existing one has its value
    // replaced, or (replace false) gets "," and the value appended.
    int32_t SetRaw(const String& name, const String& value, bool replace);
    // SetRaw after the checks a script's header must pass: 32 for an empty
    // or invalid name, 33 for an invalid value (comments refused), 34 for a
    // name the engine sets itself.
    int32_t SetChecked(const String& name, const String& value, bool replace);
    // The value of name, or null.
    const String* Find(const char* name) const;
    // Removes name (in any letter case); false when it was not set.
    bool Remove(const char* name);

    // One line as libcurl delivers it: the status line and the blank line are
    // skipped; header values are collected without validation.
    void ParseHeaderLine(const char* line, size_t length);
    void ParseHeaderBlock(const char* text, size_t length);

    const std::vector<Entry>& Entries() const { return m_Entries; }
    bool Empty() const { return m_Entries.empty(); }
    size_t Size() const { return m_Entries.size(); }

private:
    // The first entry whose name does not sort before name.
    std::vector<Entry>::iterator LowerBound(const char* name);

    std::vector<Entry> m_Entries;
};

// Bytes compared one by one after folding ASCII "A" to "Z" to lower case; a
// name that is a prefix of another sorts first. Negative, 0 or positive.
int CompareHeaderNames(const char* a, const char* b);

// Request header names the engine sets itself; compared case-sensitively.
extern const char* const kSystemHeaders[19];

// Bytes "!" to "~" other than the separators; an empty name passes.
bool IsValidHeaderName(const char* name, size_t length);
// Quoted strings, optional comments and folded lines as HTTP allows them.
bool IsValidHeaderValue(const char* value, size_t length, bool allowComments);
