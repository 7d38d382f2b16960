#pragma once

#include <filesystem>
#include <system_error>

// A built program placed at a path in a test's folder: a hard link to it
// where both lie on one file system, else a copy. A copy of the player takes
// its whole size (a sanitizer build's several hundred megabytes), and every
// test program running at once would fill the disk with them; the player
// finds its data folder by the path it was started from, which a link keeps.
// A placed program is only run, never written: a link shares the built file.
inline void PlaceProgram(const std::filesystem::path& built, const std::filesystem::path& placed)
{
    std::error_code failed;
    std::filesystem::create_hard_link(built, placed, failed);
    if (!failed)
        return;
    std::filesystem::copy_file(built, placed);
    std::filesystem::permissions(placed, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}
