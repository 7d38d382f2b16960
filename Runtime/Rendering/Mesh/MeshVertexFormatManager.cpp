#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"

#include <cstdio>
#include <cstring>
#include <new>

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

DeferredStaticRecord s_ManagerRecord = MakeDeferredStaticRecord(kMemDefault, "Managers", "MeshVertexFormatManager");
[[maybe_unused]] const int s_ManagerRow = RegisterDeferredStaticRecord<MeshVertexFormatManager>(s_ManagerRecord);

StaticVertexFormatList s_Requests;

StaticVertexFormat MakeRequest(uint32_t mask)
{
    StaticVertexFormat request{mask, nullptr};
    return request;
}

StaticVertexFormat s_StaticFormats[kStaticVertexFormatRequestCount] = {
    MakeRequest(15), MakeRequest(13), MakeRequest(13), MakeRequest(13),  MakeRequest(13),
    MakeRequest(13), MakeRequest(2),  MakeRequest(13), MakeRequest(159), MakeRequest(13),
};

int QueueStaticFormats()
{
    for (StaticVertexFormat& request : s_StaticFormats)
        s_Requests.Append(&request);
    return 0;
}

[[maybe_unused]] const int s_Queued = QueueStaticFormats();
} // namespace

int CompareChannelLayouts(const VertexChannelLayout& a, const VertexChannelLayout& b)
{
    static_assert(sizeof(VertexChannelLayout) == 4 * kShaderChannelCount);
    return memcmp(&a, &b, sizeof(VertexChannelLayout));
}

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

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Formats)
        delete entry.second;
}

VertexChannelLayout MeshVertexFormatManager::BuildChannelLayout(uint32_t channelMask)
{
    VertexChannelLayout layout;
    ComputeDefaultChannelLayout(channelMask, layout);
    return layout;
}

MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelLayout& layout)
{
    m_Guard.ReadLock();
    auto found = m_Formats.find(layout);
    MeshVertexFormat* format = found != m_Formats.end() ? found->second : nullptr;
    m_Guard.ReadUnlock();
    if (format != nullptr)
        return format;

    m_Guard.WriteLock();
    MeshVertexFormat*& slot = m_Formats[layout];
    if (slot == nullptr)
    {
        slot = new (std::nothrow) MeshVertexFormat{layout, 0};
        if (slot != nullptr)
        {
            for (const ChannelInfo& info : layout.channels)
                slot->stride += FormatSize(info.format) * info.dimension;
        }
    }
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

void StaticVertexFormatList::Resolve(MeshVertexFormatManager& manager)
{
    for (int i = 0; i < count; ++i)
        requests[i]->vertexFormat =
            manager.GetVertexFormat(MeshVertexFormatManager::BuildChannelLayout(requests[i]->channelMask));
}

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
    if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
        s_Requests.Resolve(*manager);
}
