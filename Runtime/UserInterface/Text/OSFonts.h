#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

struct FontKey;

// The fonts installed on the machine: "$XDG_DATA_HOME/fonts" (default
// ~/.local/share/fonts), then "fonts" under each entry of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share), each listed recursively in
// byte-wise path order. The table from (family, style) to a file and face is
// filled once, on first use.
struct OSFontEntry
{
    String path;
    int32_t faceIndex = 0;
};

OSFontEntry GetOSFontEntry(const FontKey& key);
std::vector<String> GetOSInstalledFontNames();
const std::vector<String>& GetFallbackFontNames();
std::vector<String> ListOSFontFiles();
void ScanFontFile(const String& path);
struct OSFontFileInfo
{
    String family;
    String styleName;
    long styleFlags = 0;
    long faceFlags = 0;
    long faceCount = 0;
};
bool ReadFontFileInfo(const String& path, int32_t faceIndex, OSFontFileInfo& info, long& faceCount);
void AddOSFont(const FontKey& key, const String& styleName, const OSFontEntry& entry);

// Creates the empty lists (start-up) and destroys them with the table
// (shut-down; also lets tests scan again).
void CreateOSFontLists();
void DestroyOSFontTable();
