/*
 * Forwards file operations to a list of member handlers, walked from the last added to the first,
 * so that later members take precedence. Operations such as opening or deleting stop at the first
 * member that succeeds. Questions about an existing file, such as its length, first look for a
 * member in which the path exists and then ask that one alone. Listing a directory instead asks
 * every member and gathers the results in one array. The list is the only state, so a member takes
 * part only in calls made after it was added.
 */
#include "Runtime/Foundation/Files/ChainFileHandler.h"

#include <cstring>

ChainFileHandler::ChainFileHandler() : m_Members(kMemFile) {}

void ChainFileHandler::AddMember(FileHandler* member)
{
    // A null member is dropped here, so the loops below can call through the pointers without a
    // test.
    if (member)
        m_Members.PushBack(member);
}

// Stops at the first true, so earlier-added members are not called after a success. An empty chain
// answers false.
template <typename Call> bool ChainFileHandler::AnyMember(Call call)
{
    // The index runs one above the element because size_t cannot go below zero: with three members
    // i is 3, 2, 1 and the elements asked are 2, 1, 0.
    for (size_t i = m_Members.Size(); i > 0; --i)
    {
        if (call(m_Members[i - 1]))
            return true;
    }
    return false;
}

FileHandler* ChainFileHandler::FindExisting(FileLocator& locator)
{
    for (size_t i = m_Members.Size(); i > 0; --i)
    {
        if (m_Members[i - 1]->Exists(locator))
            return m_Members[i - 1];
    }
    return nullptr;
}

bool ChainFileHandler::Open(FileLocator& locator, FileOpenMode mode, uint32_t flags)
{
    return AnyMember(
        [&](FileHandler* member)
        {
            // Cleared before every attempt, so that an accessor left behind by a member that
            // failed is not seen by the next one.
            locator.SetAccessor(nullptr);
            return member->Open(locator, mode, flags);
        });
}

bool ChainFileHandler::Close(FileLocator&)
{
    // The chain itself holds nothing open, so there is nothing that could fail.
    return true;
}

uint64_t ChainFileHandler::GetFileLength(FileLocator& locator)
{
    FileHandler* member = FindExisting(locator);
    // Zero stands both for an empty file and for a path that no member has.
    return member ? member->GetFileLength(locator) : 0;
}

bool ChainFileHandler::HandlesPath(const char* path)
{
    return AnyMember([&](FileHandler* member) { return member->HandlesPath(path); });
}

String ChainFileHandler::ToAbsolutePath(const char* path)
{
    for (size_t i = m_Members.Size(); i > 0; --i)
    {
        String absolute = m_Members[i - 1]->ToAbsolutePath(path);
        // A result equal to the input means that the member had nothing to change, and the next
        // one is asked.
        if (!(absolute == path))
            return absolute;
    }
    return String(path);
}

bool ChainFileHandler::IsAbsolutePath(const char* path)
{
    return AnyMember([&](FileHandler* member) { return member->IsAbsolutePath(path); });
}

bool ChainFileHandler::GetParentDirectory(const char* path, String& parent)
{
    return AnyMember([&](FileHandler* member) { return member->GetParentDirectory(path, parent); });
}

const char* ChainFileHandler::GetFileName(const char* path)
{
    for (size_t i = m_Members.Size(); i > 0; --i)
    {
        const char* name = m_Members[i - 1]->GetFileName(path);
        // Null and the empty string both count as no answer; the chain's own fallback is an empty
        // string, never null.
        if (name && *name)
            return name;
    }
    return "";
}

bool ChainFileHandler::IsDirectory(FileLocator& locator)
{
    FileHandler* member = FindExisting(locator);
    return member && member->IsDirectory(locator);
}

bool ChainFileHandler::IsHidden(FileLocator& locator)
{
    FileHandler* member = FindExisting(locator);
    return member && member->IsHidden(locator);
}

bool ChainFileHandler::IsSymlink(FileLocator& locator)
{
    FileHandler* member = FindExisting(locator);
    return member && member->IsSymlink(locator);
}

FileTimestamp ChainFileHandler::GetLastModificationTime(FileLocator& locator)
{
    FileHandler* member = FindExisting(locator);
    return member ? member->GetLastModificationTime(locator) : ZeroFileTimestamp();
}

bool ChainFileHandler::IsLocked(FileLocator& locator)
{
    return AnyMember([&](FileHandler* member) { return member->IsLocked(locator); });
}

bool ChainFileHandler::ReservedQuery(FileLocator& locator, uint32_t value)
{
    return AnyMember([&](FileHandler* member) { return member->ReservedQuery(locator, value); });
}

bool ChainFileHandler::SetFileFlags(FileLocator& locator, uint32_t mask, uint32_t flags)
{
    return AnyMember([&](FileHandler* member) { return member->SetFileFlags(locator, mask, flags); });
}

bool ChainFileHandler::CreateNewFile(FileLocator& locator)
{
    return AnyMember([&](FileHandler* member) { return member->CreateNewFile(locator); });
}

bool ChainFileHandler::CreateDirectory(FileLocator& locator)
{
    return AnyMember([&](FileHandler* member) { return member->CreateDirectory(locator); });
}

bool ChainFileHandler::Delete(FileLocator& locator, bool recursive)
{
    // Only one member deletes: if two hold the same path, the later-added one removes its file and
    // the other's remains.
    return AnyMember([&](FileHandler* member) { return member->Delete(locator, recursive); });
}

bool ChainFileHandler::MoveToTrash(FileLocator& locator)
{
    // Nothing is kept for recovery: this is the chain's own recursive delete.
    return Delete(locator, true);
}

bool ChainFileHandler::Canonicalize(FileLocator& locator, FileLocator& canonical)
{
    return AnyMember([&](FileHandler* member) { return member->Canonicalize(locator, canonical); });
}

bool ChainFileHandler::Reopen(FileLocator& locator, int mode)
{
    return AnyMember([&](FileHandler* member) { return member->Reopen(locator, mode); });
}

bool ChainFileHandler::Copy(FileLocator& from, FileLocator& to)
{
    return AnyMember([&](FileHandler* member) { return member->Copy(from, to); });
}

bool ChainFileHandler::Move(FileLocator& from, FileLocator& to)
{
    return AnyMember([&](FileHandler* member) { return member->Move(from, to); });
}

FileReservedRecord ChainFileHandler::ReservedRecordQuery(FileLocator& locator)
{
    for (size_t i = m_Members.Size(); i > 0; --i)
    {
        const FileReservedRecord record = m_Members[i - 1]->ReservedRecordQuery(locator);
        // A record whose first two words are both zero counts as no answer.
        if (record.words[0] != 0 || record.words[1] != 0)
            return record;
    }
    return FileReservedRecord();
}

bool ChainFileHandler::ExistsWhenFlagClear(FileLocator& locator, bool flag)
{
    return AnyMember([&](FileHandler* member) { return member->ExistsWhenFlagClear(locator, flag); });
}

bool ChainFileHandler::Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t userValue,
                                 uint32_t filterFlags)
{
    // The member call stands to the left of the || so that it runs even after an earlier success;
    // swapped, short-circuiting would end the listing at the first member that succeeded. The
    // result is true if at least one member listed something successfully.
    bool listed = false;
    for (size_t i = m_Members.Size(); i > 0; --i)
        listed = m_Members[i - 1]->Enumerate(directory, entries, recursive, userValue, filterFlags) || listed;
    return listed;
}

bool ChainFileHandler::Exists(FileLocator& locator)
{
    return AnyMember([&](FileHandler* member) { return member->Exists(locator); });
}
