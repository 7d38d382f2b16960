/*
 * Cuts a character range at a delimiter in one pass, copying each non-empty piece into a String of
 * its own.
 */
#include "Runtime/Foundation/Utilities/SplitString.h"

std::vector<String> SplitString(const char* characters, size_t length, char delimiter)
{
    std::vector<String> pieces;
    if (characters == nullptr)
        return pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The end of the range closes the last piece like a delimiter; testing it first keeps
        // characters[length] unread. "a,,b" split at ',' gives "a" and "b", as the second comma
        // finds i equal to start.
        if (i == length || characters[i] == delimiter)
        {
            if (i > start)
                pieces.emplace_back(characters + start, i - start, kMemString);
            start = i + 1;
        }
    }
    return pieces;
}
