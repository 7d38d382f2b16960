/*
 * Finds the installed font files and maps family and style to a file and face index. The first
 * lookup walks the font folders, opens the files with FreeType and adds their named, scalable
 * faces; later lookups read the finished table. The order of folders and files matters, since it
 * helps decide which of several faces with the same key is kept. The table and lists are shared by
 * the functions here and are built again on demand after being destroyed.
 */
#include "Runtime/UserInterface/Text/OSFonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/FontFaces.h"

namespace
{
std::map<FontKey, OSFontEntry>* s_Table = nullptr;
// Kept apart from the table's contents, so a machine without fonts is not scanned again on each
// lookup.
bool s_TableFilled = false;
std::vector<String>* s_Folders = nullptr;
std::vector<String>* s_FallbackNames = nullptr;

const char* const kFallbackFamilies[] = {
    "Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
    "Gulim", "Malgun Gothic",    "MS Gothic",      "Nirmala UI",           "LastResort"};
const char* const kFontExtensions[] = {"ttf", "ttc", "otf", "dfont"};
// Indexed by the style number of a FontKey, 0 to 3, as are the suffixes below.
const char* const kCanonicalStyleNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};
const char* const kStyleSuffixes[] = {"", " Bold", " Italic", " Bold Italic"};

std::vector<String>& Folders()
{
    if (s_Folders == nullptr)
        s_Folders = new std::vector<String>();
    return *s_Folders;
}

// A variable that is set but empty counts as unset.
std::string EnvironmentOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? std::string(value) : fallback;
}

std::vector<std::string> FontFolderPaths()
{
    const std::string home = EnvironmentOr("HOME", "");
    std::vector<std::string> folders;
    folders.push_back(EnvironmentOr("XDG_DATA_HOME", home + "/.local/share") + "/fonts");
    const std::string dirs = EnvironmentOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    size_t start = 0;
    // An end at the string's length moves start past it and ends the loop. Empty entries are
    // skipped, so "/a::/b" yields /a/fonts and /b/fonts.
    while (start <= dirs.size())
    {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start)
            folders.push_back(dirs.substr(start, end - start) + "/fonts");
        start = end + 1;
    }
    return folders;
}

bool HasFontExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder name, as in /fonts.d/readme.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (const char* known : kFontExtensions)
        if (extension == known)
            return true;
    return false;
}

// Gives access without starting a scan, which AddOSFont needs because it runs during the scan
// itself.
std::map<FontKey, OSFontEntry>& TableStorage()
{
    if (s_Table == nullptr)
        s_Table = new std::map<FontKey, OSFontEntry>();
    return *s_Table;
}

// The table, filled by one scan on first use.
std::map<FontKey, OSFontEntry>& Table()
{
    if (!s_TableFilled)
    {
        s_TableFilled = true;
        for (const String& path : ListOSFontFiles())
            ScanFontFile(path);
    }
    return TableStorage();
}
} // namespace

void CreateOSFontLists()
{
    Folders().clear();
    if (s_FallbackNames == nullptr)
        s_FallbackNames = new std::vector<String>();
}

void DestroyOSFontTable()
{
    delete s_Table;
    s_Table = nullptr;
    s_TableFilled = false;
    delete s_Folders;
    s_Folders = nullptr;
    delete s_FallbackNames;
    s_FallbackNames = nullptr;
}

// The reference stays valid until DestroyOSFontTable; the next call after that builds the list
// again, in the order of the family table.
const std::vector<String>& GetFallbackFontNames()
{
    if (s_FallbackNames == nullptr)
        s_FallbackNames = new std::vector<String>();
    if (s_FallbackNames->empty())
        for (const char* name : kFallbackFamilies)
            s_FallbackNames->push_back(String(name));
    return *s_FallbackNames;
}

// Reads the disk on each call and rebuilds the folder list along the way.
std::vector<String> ListOSFontFiles()
{
    std::vector<String> result;
    Folders().clear();
    for (const std::string& folder : FontFolderPaths())
    {
        Folders().push_back(String(folder.c_str()));
        std::vector<std::string> paths;
        // With an error code the iterator does not throw: a missing folder simply adds no files,
        // and a failure while advancing ends that folder's walk but keeps the paths found so far.
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file(error) && HasFontExtension(it->path().string()))
                paths.push_back(it->path().string());
        // Directory order is unspecified, so sorting makes the choice between competing faces
        // repeatable.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths)
            result.push_back(String(path.c_str()));
    }
    return result;
}

// False means the face could not be opened or has no family name. In the second case faceCount is
// still set, so a caller can go on to the file's other faces; when opening fails, both outputs are
// left as they were.
bool ReadFontFileInfo(const String& path, int32_t faceIndex, OSFontFileInfo& info, long& faceCount)
{
    FT_Library library = GetFreeTypeLibrary();
    FT_Face face = nullptr;
    if (library == nullptr || FT_New_Face(library, path.CStr(), faceIndex, &face) != 0)
        return false;
    faceCount = face->num_faces;
    const bool named = face->family_name != nullptr;
    if (named)
    {
        // The strings belong to the face and must be copied before FT_Done_Face releases it.
        info.family = String(face->family_name);
        info.styleName = String(face->style_name != nullptr ? face->style_name : "");
        info.styleFlags = face->style_flags;
        info.faceFlags = face->face_flags;
        info.faceCount = face->num_faces;
    }
    FT_Done_Face(face);
    return named;
}

void ScanFontFile(const String& path)
{
    // Starting at 1 gets face 0 opened, and that call then stores the real count. A collection of
    // three faces is read as 0, 1 and 2, while an unreadable file ends after one attempt.
    long faceCount = 1;
    for (long i = 0; i < faceCount; ++i)
    {
        OSFontFileInfo info;
        if (ReadFontFileInfo(path, int32_t(i), info, faceCount) && (info.faceFlags & FT_FACE_FLAG_SCALABLE))
            AddOSFont(FontKey{info.family, StyleOfFreeTypeFlags(info.styleFlags)}, info.styleName,
                      OSFontEntry{path, int32_t(i)});
    }
}

// The first face found for a key stays unless a later one carries the plain name of that style.
// For style 1, "Bold" replaces an earlier "Semibold", but a later "Semibold" does not replace
// "Bold". Among several plainly named faces the last one added wins.
void AddOSFont(const FontKey& key, const String& styleName, const OSFontEntry& entry)
{
    auto& table = TableStorage();
    auto it = table.find(key);
    if (it == table.end())
    {
        table.emplace(key, entry);
        return;
    }
    if (it->second.faceIndex == entry.faceIndex && std::strcmp(it->second.path.CStr(), entry.path.CStr()) == 0)
        return;
    if (key.style >= 0 && key.style < 4 && std::strcmp(styleName.CStr(), kCanonicalStyleNames[key.style]) == 0)
        it->second = entry;
}

// An unknown key gives an entry with an empty path and face 0.
OSFontEntry GetOSFontEntry(const FontKey& key)
{
    auto& table = Table();
    auto it = table.find(key);
    return it != table.end() ? it->second : OSFontEntry{};
}

std::vector<String> GetOSInstalledFontNames()
{
    std::vector<String> names;
    for (const auto& [key, entry] : Table())
    {
        String name = key.name;
        // Style 0 is listed under the bare family name, while style 3 of Arial becomes "Arial Bold
        // Italic".
        if (key.style > 0 && key.style < 4)
            name.Append(kStyleSuffixes[key.style]);
        names.push_back(name);
    }
    return names;
}
