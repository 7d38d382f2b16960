/*
 * Keeps one MeshVertexFormat for each distinct channel layout, and within it the vertex
 * declarations already created for different sets of requested channels. Both lookups first search
 * under a shared lock and take the exclusive one only to insert, searching again because another
 * thread may have been faster. During static initialisation a fixed table of channel masks is
 * queued; ResolveStaticVertexFormats later turns these into formats, once the manager can be used.
 */
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Utilities/Terminator.h"

namespace
{
// Default {format, dimension} per channel: float 3, float 3, colour bytes 4,
// float 2 for each texture coordinate set, float 4.
constexpr uint8_t kFormatFloat = 0;
constexpr uint8_t kFormatColor32 = 2;
const ChannelInfo kDefaultFormats[kShaderChannelCount] = {
    {0, 0, kFormatFloat, 3}, {0, 0, kFormatFloat, 3}, {0, 0, kFormatColor32, 4}, {0, 0, kFormatFloat, 2},
    {0, 0, kFormatFloat, 2}, {0, 0, kFormatFloat, 2}, {0, 0, kFormatFloat, 2},   {0, 0, kFormatFloat, 4},
};

// Gives the bytes of one component, not of the whole channel; a format it does not know counts as
// 4.
uint32_t FormatSize(uint8_t format)
{
    switch (format)
    {
    case 0:
        return 4;
    case 1:
        return 2;
    case 2:
    case 3:
        return 1;
    default:
        return 4;
    }
}

VertexDeclaration* CreateDeviceDeclaration(uint32_t channels, const VertexChannelLayout& layout,
                                           const VertexChannelLayout* extraStream)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    // The requested channels of the layout, then those of the extra stream
    // (its streams after the layout's).
    VertexChannelLayout request{};
    // The extra stream's own numbers start at 0, so they are moved behind the layout's. If the
    // layout uses 2 streams, stream 0 of the extra layout becomes stream 2.
    const int streams = GetStreamCount(layout.channels);
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channels & (1u << channel)) == 0)
            continue;
        // Where both layouts have a channel, the extra stream wins.
        if (extraStream != nullptr && extraStream->channels[channel].dimension != 0)
        {
            request.channels[channel] = extraStream->channels[channel];
            request.channels[channel].stream = static_cast<uint8_t>(request.channels[channel].stream + streams);
        }
        else
            request.channels[channel] = layout.channels[channel];
    }
    return device->GetVertexDeclaration(request);
}

DeferredStaticRecord s_ManagerRecord = MakeDeferredStaticRecord(kMemDefault, "Managers", "MeshVertexFormatManager");
[[maybe_unused]] const int s_ManagerRow = RegisterDeferredStaticRecord<MeshVertexFormatManager>(s_ManagerRecord);

StaticVertexFormatList s_Requests;

StaticVertexFormat MakeRequest(uint32_t mask)
{
    StaticVertexFormat request{mask, nullptr};
    return request;
}

// GetStaticVertexFormat uses the request value as an index into this table, so the order of
// entries matters. The numbers are channel masks: 13 is 1 + 4 + 8, so channels 0, 2 and 3.
StaticVertexFormat s_StaticFormats[kStaticVertexFormatRequestCount] = {
    MakeRequest(15), MakeRequest(13), MakeRequest(13), MakeRequest(13),  MakeRequest(13),
    MakeRequest(13), MakeRequest(2),  MakeRequest(13), MakeRequest(159), MakeRequest(13),
};

int QueueStaticFormats()
{
    // The list stores pointers into the table, so resolving it fills in the entries that
    // GetStaticVertexFormat returns.
    for (StaticVertexFormat& request : s_StaticFormats)
        s_Requests.Append(&request);
    return 0;
}

// Must stay below s_Requests and s_StaticFormats: objects in one source file are initialised in
// the order they are defined, and this one uses both.
[[maybe_unused]] const int s_Queued = QueueStaticFormats();
} // namespace

// Orders layouts by their bytes. The order has no meaning beyond being consistent, and the
// assertion rules out padding, whose contents could make equal layouts differ.
int CompareChannelLayouts(const VertexChannelLayout& a, const VertexChannelLayout& b)
{
    static_assert(sizeof(VertexChannelLayout) == 4 * kShaderChannelCount);
    return memcmp(&a, &b, sizeof(VertexChannelLayout));
}

// Packs the channels of the mask tightly in channel order and returns the stride. Mask 13 puts
// channel 0 at offset 0, channel 2 at 12 and channel 3 at 16, and returns 24. All eight channels
// together take 76 bytes, so the offsets fit in their byte.
uint32_t ComputeDefaultChannelLayout(uint32_t channelMask, VertexChannelLayout& layout)
{
    uint32_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        ChannelInfo info{};
        if (channelMask & (1u << channel))
        {
            info = kDefaultFormats[channel];
            info.offset = static_cast<uint8_t>(offset);
            offset += FormatSize(info.format) * info.dimension;
        }
        layout.channels[channel] = info;
    }
    return offset;
}

// Formats belong to the manager, so pointers obtained from GetVertexFormat, such as those in mesh
// buffer records, end here. The declarations go first, through the factory, because the format
// holds the only list of them.
MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Formats)
    {
        for (const MeshVertexFormat::Declaration& d : entry.second->declarations)
            VertexDeclarationFactorySeam()->Destroy(d.declaration);
        delete entry.second;
    }
}

SORVI_DEFINE_SEAM(VertexDeclarationFactorySeam, VertexDeclarationFactoryInterface,
                  NullVertexDeclarationFactoryInterface, Rendering, NullInPlayer)

VertexDeclaration* NullVertexDeclarationFactoryInterface::Create(uint32_t channels, const VertexChannelLayout& layout,
                                                                 const VertexChannelLayout* extraStream)
{
    // Despite the name of its class, this asks the device for a real declaration.
    return CreateDeviceDeclaration(channels, layout, extraStream);
}

namespace
{
// The lock word counts the readers and is 0 when free. This negative value marks a writer and
// cannot be mistaken for a count.
constexpr int32_t kWriterHolds = -15;

void PauseBriefly()
{
    std::this_thread::yield();
}

bool LessKey(const MeshVertexFormat::Declaration& d, uint64_t key)
{
    return d.key < key;
}
} // namespace

// Finds the declaration by a 64-bit key in a list sorted by that key, or creates and inserts it. A
// failed creation returns null and stores nothing, so the next call tries again.
VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t requestedChannels,
                                                          const VertexChannelLayout* extraStream,
                                                          uint32_t extraStreamBits)
{
    const uint32_t deviceChannels = GetGraphicsCaps().requiredVertexChannels;
    // Drops requested channels that neither the device requires nor the layout has, except for
    // 0x78, bits 3 to 6, the texture coordinate sets. If the device requires none and the layout
    // has 13, a request of 159 becomes 29.
    const uint32_t channels = requestedChannels & (deviceChannels | availableChannels | 0x78u);
    // Channels use the low bits and the extra stream's bits start at bit 24: channels 13 with
    // extra bits 1 give 0x0100000D.
    const uint32_t low = channels | (extraStreamBits << 24);
    uint32_t high = static_cast<int32_t>(low) < 0 ? 0xFFFFFFFFu : 0u;
    if (extraStream != nullptr)
    {
        uint32_t firstWord;
        memcpy(&firstWord, extraStream, sizeof(firstWord));
        high |= firstWord;
    }
    const uint64_t key = (uint64_t(high) << 32) | low;

    // Readers: raise the count unless a writer holds the word.
    for (;;)
    {
        int32_t seen = lock.load(std::memory_order_relaxed);
        if (seen != kWriterHolds && lock.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire))
            break;
        PauseBriefly();
    }
    auto found = std::lower_bound(declarations.begin(), declarations.end(), key, &LessKey);
    // The pointer is copied out while the lock is held, since an insertion may move the entries.
    VertexDeclaration* hit = found != declarations.end() && found->key == key ? found->declaration : nullptr;
    lock.fetch_sub(1, std::memory_order_release);
    if (hit != nullptr)
        return hit;

    VertexDeclarationFactoryInterface& factory = VertexDeclarationFactorySeam().Get();
    // Runs without the lock, so other threads can go on looking up while the device works. The
    // price is that two threads may create the same declaration, which is settled below.
    VertexDeclaration* created = factory.Create(channels, layout, extraStream);
    if (created == nullptr)
        return nullptr;
    for (;;)
    {
        // Set anew for each attempt, because a failed exchange overwrites it with the value it
        // saw. Waiting for 0 means waiting for all readers to leave.
        int32_t expected = 0;
        if (lock.compare_exchange_weak(expected, kWriterHolds, std::memory_order_acquire))
            break;
        PauseBriefly();
    }
    // The position found earlier may be invalid after another thread's insertion, so the search is
    // repeated. Inserting at the new position keeps the list sorted.
    found = std::lower_bound(declarations.begin(), declarations.end(), key, &LessKey);
    VertexDeclaration* result = created;
    if (found != declarations.end() && found->key == key)
        result = found->declaration; // another thread stored one first
    else
        declarations.insert(found, Declaration{key, created});
    lock.store(0, std::memory_order_release);
    // The thread that came second destroys its own declaration, after giving up the lock, and
    // returns the stored one.
    if (result != created)
        factory.Destroy(created);
    return result;
}

VertexChannelLayout MeshVertexFormatManager::BuildChannelLayout(uint32_t channelMask)
{
    VertexChannelLayout layout;
    ComputeDefaultChannelLayout(channelMask, layout);
    return layout;
}

// Equal layouts get the same pointer for as long as the manager lives. Null is returned only when
// a new format cannot be allocated.
MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelLayout& layout)
{
    m_Guard.ReadLock();
    auto found = m_Formats.find(layout);
    MeshVertexFormat* format = found != m_Formats.end() ? found->second : nullptr;
    m_Guard.ReadUnlock();
    if (format != nullptr)
        return format;

    m_Guard.WriteLock();
    // Looks up again under the write lock and adds an empty entry if there is none, so a format
    // stored by another thread in the meantime is used and not replaced.
    MeshVertexFormat*& slot = m_Formats[layout];
    if (slot == nullptr)
    {
        slot = new (std::nothrow) MeshVertexFormat();
        if (slot != nullptr)
        {
            slot->id = ++m_CreatedCount;
            slot->layout = layout;
            for (int channel = 0; channel < kShaderChannelCount; ++channel)
            {
                const ChannelInfo& info = layout.channels[channel];
                // Adds up the channels of all streams, so a layout with 12 bytes in one stream and
                // 8 in another gives 20. Absent channels have dimension 0 and add nothing.
                slot->stride += FormatSize(info.format) * info.dimension;
                if (info.dimension != 0)
                    slot->availableChannels |= 1u << channel;
            }
        }
    }
    // Copied out before the erase below, which destroys the entry that slot refers to.
    format = slot;
    if (format == nullptr)
        m_Formats.erase(layout);
    m_Guard.WriteUnlock();
    return format;
}

MeshVertexFormatManager* GetMeshVertexFormatManager()
{
    return GetDeferredStaticInstance<MeshVertexFormatManager>(s_ManagerRecord);
}

// The list keeps only the pointer, so the request must outlive it. Going over the capacity ends
// the process.
bool StaticVertexFormatList::Append(StaticVertexFormat* request)
{
    if (count >= kCapacity)
    {
        // Static initialisation: the log does not exist yet.
        fprintf(stderr, "Too many static vertex formats registered at start-up (max is %d).\n", kCapacity);
        TerminateProcess(-1);
        return false;
    }
    requests[count++] = request;
    return true;
}

// Can run again: requests with the same mask, and repeated calls, get the format that already
// exists.
void StaticVertexFormatList::Resolve(MeshVertexFormatManager& manager)
{
    for (int i = 0; i < count; ++i)
        requests[i]->vertexFormat =
            manager.GetVertexFormat(MeshVertexFormatManager::BuildChannelLayout(requests[i]->channelMask));
}

// The entry's vertexFormat stays null until ResolveStaticVertexFormats has run. The argument is
// not checked and must be below kStaticVertexFormatRequestCount.
const StaticVertexFormat& GetStaticVertexFormat(StaticVertexFormatRequest which)
{
    return s_StaticFormats[which];
}

StaticVertexFormatList& GetStaticVertexFormatList()
{
    return s_Requests;
}

void ResolveStaticVertexFormats()
{
    // Without a manager the requests stay unresolved and a later call can still fill them.
    if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
        s_Requests.Resolve(*manager);
}
