/*
 * Builds counted UTF-16 strings, a shared collection and iterator over them, a blocking wait for a
 * file operation, and access to the replaceable runtime layer. A handle is null, a made string
 * with its characters in the same block, or a reference over the caller's memory. The collection
 * stores what WindowsDuplicateString returns, so it holds null or made strings and never a
 * reference. A handle got from a create, duplicate or getter call is given back through
 * WindowsDeleteString. Reference counts are atomic, but the collection's item list has no lock, so
 * callers must keep changes and reads apart.
 */
#include "Runtime/Media/Speech/WinRTRuntime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/UTF8.h"

namespace
{
NullWinRTRuntimeInterface s_NullRuntime;
// constinit has the seam set up before dynamic initialisation runs, so a static constructor
// elsewhere can already reach it.
constinit Seam<WinRTRuntimeInterface> s_RuntimeSeam("Media", "WinRTRuntimeInterface", SeamNeed::kOptional,
                                                    s_NullRuntime);

// A made string: the header, then the characters and a terminating NUL.
HString AllocateString(const char16_t* characters, uint32_t length)
{
    // Widening the length before adding 1 keeps the terminator from wrapping a 32-bit length to
    // zero. Three characters need the header plus (3 + 1) * 2 = 8 bytes.
    void* memory =
        LabelAlloc(sizeof(WinRTStringHeader) + (size_t(length) + 1) * sizeof(char16_t), alignof(WinRTStringHeader),
                   kMemSpeech, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    WinRTStringHeader* header = new (memory) WinRTStringHeader();
    char16_t* copy = reinterpret_cast<char16_t*>(header + 1);
    if (length != 0)
        std::memcpy(copy, characters, size_t(length) * sizeof(char16_t));
    copy[length] = u'\0';
    // The creator holds the first count and gives it up through WindowsDeleteString.
    header->references = 1;
    header->length = length;
    header->characters = copy;
    return header;
}
} // namespace

Seam<WinRTRuntimeInterface>& WinRTRuntimeSeam()
{
    return s_RuntimeSeam;
}

void LoadWinRTFunctions()
{
    // Single-threaded apartment.
    WinRTRuntimeSeam()->RoInitialize(0);
}

WinRTResult WindowsCreateString(const char16_t* characters, uint32_t length, HString* string)
{
    if (string == nullptr || (characters == nullptr && length != 0))
        return kComFail;
    *string = nullptr;
    if (length == 0)
        return kComOk;
    *string = AllocateString(characters, length);
    // Null here means the allocation failed. The code's top bit is set, so it is negative as an
    // int32_t and WinRTFailed reports it.
    return *string != nullptr ? kComOk : int32_t(0x8007000Eu);
}

WinRTResult WindowsCreateStringReference(const char16_t* characters, uint32_t length, WinRTStringHeader* header,
                                         HString* string)
{
    if (string == nullptr || header == nullptr || (characters == nullptr && length != 0))
        return kComFail;
    // Nothing is copied or counted: the header and the characters stay the caller's and must
    // outlive each use of the handle. A zero length fills the header but still hands out null.
    header->isReference = true;
    header->length = length;
    header->characters = characters;
    *string = length != 0 ? header : nullptr;
    return kComOk;
}

WinRTResult WindowsDuplicateString(HString string, HString* copy)
{
    if (copy == nullptr)
        return kComFail;
    if (string == nullptr)
    {
        *copy = nullptr;
        return kComOk;
    }
    // The characters under a reference may go away with the caller, so a lasting duplicate needs
    // its own copy. A made string hands back the same handle with one more count.
    if (string->isReference)
        return WindowsCreateString(string->characters, string->length, copy);
    ++string->references;
    *copy = string;
    return kComOk;
}

WinRTResult WindowsDeleteString(HString string)
{
    if (string == nullptr || string->isReference)
        return kComOk;
    // Create gives 1, a duplicate 2, the first delete 1 and the second 0, which frees the block.
    // The characters lie in that block, so raw buffer pointers end with it.
    if (--string->references == 0)
    {
        string->~WinRTStringHeader();
        LabelFree(string, kMemSpeech);
    }
    return kComOk;
}

const char16_t* WindowsGetStringRawBuffer(HString string, uint32_t* length)
{
    if (length != nullptr)
        *length = string != nullptr ? string->length : 0;
    // A null handle yields an empty literal, so callers can read up to the terminator without a
    // null check.
    return string != nullptr ? string->characters : u"";
}

// The caller owns the result. Empty text and a failed allocation both come back as null.
HString MakeHString(const std::string& utf8)
{
    DynamicArray<uint16_t> units(kMemSpeech);
    ConvertUTF8toUTF16(utf8.data(), utf8.size(), units);
    HString string = nullptr;
    WindowsCreateString(reinterpret_cast<const char16_t*>(units.Data()), uint32_t(units.Size()), &string);
    return string;
}

std::string HStringToUtf8(HString string)
{
    uint32_t length = 0;
    const char16_t* characters = WindowsGetStringRawBuffer(string, &length);
    // A UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair takes four for its two
    // units. Two euro signs reserve 2 * 3 + 1 = 7 bytes, and the resize then trims the text to the
    // 6 written.
    std::string text(size_t(length) * 3 + 1, '\0');
    text.resize(ConvertUTF16toUTF8Buffer(reinterpret_cast<const uint16_t*>(characters), length, text.data()));
    return text;
}

WinRTResult WaitForAsyncOperation(StorageFileOperation& operation, std::shared_ptr<StorageFileObject>& file,
                                  int timeoutMilliseconds)
{
    // The waiter outlives a late handler: the handler holds its own reference.
    struct Waiter
    {
        std::mutex mutex;
        std::condition_variable signalled;
        bool done = false;
        WinRTResult result = kComFail;
        std::shared_ptr<StorageFileObject> file;
    };
    auto waiter = std::make_shared<Waiter>();
    // The handler is registered before this thread takes the lock, so it may even run inside
    // PutCompleted without a deadlock.
    const WinRTResult registered = operation.PutCompleted(
        [waiter](AsyncStatus status, WinRTResult errorCode, std::shared_ptr<StorageFileObject> result)
        {
            std::lock_guard<std::mutex> lock(waiter->mutex);
            waiter->result = status == AsyncStatus::kCompleted ? kComOk : errorCode;
            waiter->file = std::move(result);
            waiter->done = true;
            waiter->signalled.notify_all();
        });
    if (WinRTFailed(registered))
        return registered;
    std::unique_lock<std::mutex> lock(waiter->mutex);
    // The predicate catches a handler that finished before the wait began, and spurious wake-ups.
    // A timeout leaves the caller's file untouched and does not cancel the operation.
    if (!waiter->signalled.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [&] { return waiter->done; }))
        return kComFail;
    if (WinRTFailed(waiter->result))
        return waiter->result;
    file = waiter->file;
    return kComOk;
}

HStringVector::~HStringVector()
{
    Clear();
}

void HStringVector::Release()
{
    // The decrement is atomic, so just one caller sees zero. An object whose count can reach zero
    // here must have come from new.
    if (--m_References == 0)
        delete this;
}

WinRTResult HStringVector::GetAt(uint32_t index, HString* item) const
{
    if (item == nullptr)
        return kComFail;
    *item = nullptr;
    if (index >= m_Items.size())
        return kComBounds;
    return WindowsDuplicateString(m_Items[index], item);
}

// Two strings made separately from the same text do not match, while a made string matches its own
// duplicates and empty strings match as null. A miss sets the index to the size.
bool HStringVector::IndexOf(HString item, uint32_t* index) const
{
    // Handles are compared, not characters.
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i] == item)
        {
            *index = uint32_t(i);
            return true;
        }
    *index = uint32_t(m_Items.size());
    return false;
}

WinRTResult HStringVector::SetAt(uint32_t index, HString item)
{
    if (index >= m_Items.size())
        return kComBounds;
    HString copy = nullptr;
    // Duplicating before deleting keeps the old element if the copy fails. It also covers storing
    // the handle already held here: with a count of 1, deleting first would free it.
    const WinRTResult result = WindowsDuplicateString(item, &copy);
    if (WinRTFailed(result))
        return result;
    WindowsDeleteString(m_Items[index]);
    m_Items[index] = copy;
    return kComOk;
}

WinRTResult HStringVector::InsertAt(uint32_t index, HString item)
{
    // An index equal to the size is valid and appends.
    if (index > m_Items.size())
        return kComBounds;
    HString copy = nullptr;
    const WinRTResult result = WindowsDuplicateString(item, &copy);
    if (WinRTFailed(result))
        return result;
    // Capacity doubles, going 0, 1, 2, 4, 8, so repeated appends seldom move the array.
    if (m_Items.size() == m_Items.capacity())
        m_Items.reserve(m_Items.empty() ? 1 : m_Items.capacity() * 2);
    m_Items.insert(m_Items.begin() + index, copy);
    return kComOk;
}

WinRTResult HStringVector::Append(HString item)
{
    return InsertAt(uint32_t(m_Items.size()), item);
}

WinRTResult HStringVector::RemoveAt(uint32_t index)
{
    if (index >= m_Items.size())
        return kComFail;
    WindowsDeleteString(m_Items[index]);
    m_Items.erase(m_Items.begin() + index);
    return kComOk;
}

WinRTResult HStringVector::RemoveAtEnd()
{
    // Testing for empty first keeps size - 1 from wrapping round.
    return m_Items.empty() ? kComFail : RemoveAt(uint32_t(m_Items.size() - 1));
}

void HStringVector::Clear()
{
    for (HString item : m_Items)
        WindowsDeleteString(item);
    // Clearing keeps the capacity, so the storage is asked back separately.
    m_Items.clear();
    m_Items.shrink_to_fit();
}

WinRTResult HStringVector::ReplaceAll(uint32_t count, const HString* items)
{
    // The old strings are released before the new ones are duplicated, so the caller must hold its
    // own counts on the items passed in. If an append fails, those already added stay.
    Clear();
    m_Items.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        if (WinRTResult result = Append(items[i]); WinRTFailed(result))
            return result;
    return kComOk;
}

WinRTResult HStringVector::GetMany(uint32_t start, uint32_t capacity, HString* items, uint32_t* actual) const
{
    if (actual == nullptr || (items == nullptr && capacity != 0))
        return kComFail;
    // Slots beyond the returned count, or all of them on a bounds error, are left null and can be
    // deleted without harm.
    for (uint32_t i = 0; i < capacity; ++i)
        items[i] = nullptr;
    *actual = 0;
    if (start > m_Items.size())
        return kComBounds;
    // The check above keeps the subtraction from wrapping. With 5 items, start 3 and capacity 4
    // the count is min(2, 4) = 2; start 5 succeeds with 0.
    const uint32_t count = std::min<uint32_t>(uint32_t(m_Items.size()) - start, capacity);
    for (uint32_t i = 0; i < count; ++i)
        WindowsDuplicateString(m_Items[start + i], &items[i]);
    *actual = count;
    return kComOk;
}

WinRTResult HStringVector::First(HStringVectorIterator** iterator)
{
    if (iterator == nullptr)
        return kComFail;
    *iterator = new HStringVectorIterator(*this);
    return kComOk;
}

HStringVectorIterator::HStringVectorIterator(HStringVector& vector) : m_Vector(vector)
{
    // This count keeps the vector alive while the iterator exists; the destructor's Release may be
    // the one that deletes it.
    m_Vector.AddRef();
}

HStringVectorIterator::~HStringVectorIterator()
{
    m_Vector.Release();
}

void HStringVectorIterator::Release()
{
    if (--m_References == 0)
        delete this;
}

WinRTResult HStringVectorIterator::Current(HString* item) const
{
    if (item == nullptr)
        return kComFail;
    *item = nullptr;
    // The size is read anew on each call, so removing elements can put the position past the end.
    if (m_Position >= m_Vector.GetSize())
        return kComBounds;
    return WindowsDuplicateString(m_Vector.Items()[m_Position], item);
}

bool HStringVectorIterator::MoveNext()
{
    // The position stops at the size. Over two elements the calls return true (position 1), then
    // false (position 2), and further calls stay there.
    if (m_Position >= m_Vector.GetSize())
        return false;
    ++m_Position;
    return m_Position < m_Vector.GetSize();
}

WinRTResult HStringVectorIterator::GetMany(uint32_t capacity, HString* items, uint32_t* actual) const
{
    return m_Vector.GetMany(0, capacity, items, actual);
}
