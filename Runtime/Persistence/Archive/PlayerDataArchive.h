#pragma once

class FileSystem;

// Puts the archive's nodes in front of the local disk for every path under
// the data folder, once per process; nothing when the archive is not there.
void MountPlayerDataArchive(FileSystem& fileSystem, const char* dataFolder, const char* archivePath);
