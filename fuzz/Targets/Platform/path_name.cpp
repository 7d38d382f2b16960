// The path helpers on two or three texts cut from the input.

#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "fuzz/FuzzInput.h"

// Cuts the input at its NULs and runs the path helpers on the first three texts. Two results are
// checked, the last component and the rest after a prefix skip, each by testing that the pointer
// lies within its source text. The other results are discarded, so those calls are only exercised.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> pieces = SplitAtNul(data, size);
    const std::string none;
    // A missing piece is bound to the named empty string, which lives as long as the references
    // do.
    const std::string& a = pieces.size() > 0 ? pieces[0] : none;
    const std::string& b = pieces.size() > 1 ? pieces[1] : none;
    const std::string& c = pieces.size() > 2 ? pieces[2] : none;
    const String path(a.c_str(), a.size(), kMemString);
    const String second(b.c_str(), b.size(), kMemString);
    const String third(c.c_str(), c.size(), kMemString);

    // The raw bytes, NULs included, through the length-taking form.
    const char* raw = reinterpret_cast<const char*>(data);
    const char* last = GetLastPathNameComponent(raw, size);
    // The end pointer is accepted too; with size 0 it is the sole valid answer.
    if (last < raw || last > raw + size)
        __builtin_trap();

    (void)GetLastPathNameComponent(path);
    // The conversion works in place, so it gets a copy; the prefix test below still needs the
    // original text.
    std::string buffer = a;
    ConvertBackslashesToSlashes(buffer.data());
    (void)AppendPathName(path, second);
    (void)AppendPathNameWindows(path, second);
    (void)AppendPathNameExtension(path, second);
    (void)GetPathNameExtension(path);
    (void)DeletePathNameExtension(path);
    (void)DeleteLastPathNameComponent(path);
    (void)DeleteLastPathNameComponentAnySeparator(path);
    (void)DeleteFirstPathNameComponent(path);
    (void)TrimLeadingSlash(path);
    String slashes = path;
    ConvertSlashesToBackslashes(slashes);
    for (bool atStart : {false, true})
    {
        const char* rest = SkipPathPrefix(a.c_str(), b.c_str(), b.size(), atStart);
        if (rest < a.c_str() || rest > a.c_str() + a.size())
            __builtin_trap();
    }
    (void)IsPathUnder(path, second);
    (void)RebasePath(path, second, third);
    return 0;
}
