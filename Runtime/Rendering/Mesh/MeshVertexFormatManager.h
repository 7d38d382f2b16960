#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Utilities/SpinReadWriteGuard.h"
#include "Runtime/Rendering/Mesh/VertexData.h"

struct VertexChannelLayout
{
    ChannelInfo channels[kShaderChannelCount];
};

// Orders two layouts byte by byte: stream, offset, format, dimension of
// channel 0, then channel 1, and so on.
int CompareChannelLayouts(const VertexChannelLayout& a, const VertexChannelLayout& b);

// The one-stream layout of a channel mask in the default formats (float,
// colour as four bytes); returns the stride.
uint32_t ComputeDefaultChannelLayout(uint32_t channelMask, VertexChannelLayout& layout);

class VertexDeclaration;

// How device vertex declarations are made and destroyed. The player installs
// none and keeps the null factory, which asks the current device and destroys
// nothing (that device keeps the declarations it hands out); tests install
// theirs with ScopedSeamInstall.
class VertexDeclarationFactoryInterface
{
public:
    virtual ~VertexDeclarationFactoryInterface() = default;
    virtual VertexDeclaration* Create(uint32_t channels, const VertexChannelLayout& layout,
                                      const VertexChannelLayout* extraStream) = 0;
    virtual void Destroy(VertexDeclaration* declaration) = 0;
};

class NullVertexDeclarationFactoryInterface final : public VertexDeclarationFactoryInterface
{
public:
    VertexDeclaration* Create(uint32_t channels, const VertexChannelLayout& layout,
                              const VertexChannelLayout* extraStream) override;
    void Destroy(VertexDeclaration*) override {}
};

Seam<VertexDeclarationFactoryInterface>& VertexDeclarationFactorySeam();

// The shared description of one vertex layout, with the device declarations
// made for it, one per requested channel set. Formats are compared by pointer.
struct MeshVertexFormat
{
    struct Declaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };

    // 1, 2, 3, ... in order of creation.
    int32_t id = 0;
    // Bit i when channel i is present.
    uint32_t availableChannels = 0;
    VertexChannelLayout layout;
    uint8_t layoutExtra = 0;
    uint32_t stride = 0;
    uint32_t creationFlags = 0;

    // The declaration for the requested channels (texture coordinates 3 to 6
    // always pass, so default streams can feed them), made on first request.
    // Any thread may ask.
    VertexDeclaration* GetVertexDeclaration(uint32_t requestedChannels,
                                            const VertexChannelLayout* extraStream = nullptr,
                                            uint32_t extraStreamBits = 0);
    size_t GetDeclarationCount() const { return declarations.size(); }

    // Sorted by key; readers count up, a writer holds -15.
    std::vector<Declaration> declarations;
    std::atomic<int32_t> lock{0};
};

// The shared vertex formats, one per distinct layout. Any thread may ask.
class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() = default;
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    // The shared format of the layout, created when absent; null only when
    // memory runs out.
    MeshVertexFormat* GetVertexFormat(const VertexChannelLayout& layout);
    // The layout of a channel mask with the default stream layout.
    static VertexChannelLayout BuildChannelLayout(uint32_t channelMask);

    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    int32_t m_CreatedCount = 0;
    struct LayoutLess
    {
        bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
        {
            return CompareChannelLayouts(a, b) < 0;
        }
    };
    std::map<VertexChannelLayout, MeshVertexFormat*, LayoutLess> m_Formats;
    SpinReadWriteGuard m_Guard;
};

// The process-wide manager, built by its deferred start-up row ("Managers" /
// "MeshVertexFormatManager"); null before the first create pass.
MeshVertexFormatManager* GetMeshVertexFormatManager();

// A fixed vertex layout a module draws with. Constructing one in a static
// initialiser queues it; ResolveStaticVertexFormats gives it its format.
struct StaticVertexFormat
{
    uint32_t channelMask;
    MeshVertexFormat* vertexFormat;
};

// The queue of static requests: 20 slots. Appending past them stops start-up
// with a message.
struct StaticVertexFormatList
{
    static constexpr int kCapacity = 20;

    bool Append(StaticVertexFormat* request);
    // Gives every queued request the shared format of its mask.
    void Resolve(MeshVertexFormatManager& manager);

    int count;
    StaticVertexFormat* requests[kCapacity];
};

// The engine's requests, in registration order.
enum StaticVertexFormatRequest
{
    kVertexFormatLegacyParticleEmitters, // mask 15
    kVertexFormatCameraHalos,            // 13
    kVertexFormatImageEffects,           // 13
    kVertexFormatSkyboxAndShadows,       // 13
    kVertexFormatScreenGUI,              // 13
    kVertexFormatAsyncTextureUpload,     // 13
    kVertexFormatMeshSkinning,           // 2
    kVertexFormatParticleSystems,        // 13
    kVertexFormatShaders,                // 159
    kVertexFormatFonts,                  // 13
    kStaticVertexFormatRequestCount
};
const StaticVertexFormat& GetStaticVertexFormat(StaticVertexFormatRequest which);
StaticVertexFormatList& GetStaticVertexFormatList();

// Run by the player's graphics start-up.
void ResolveStaticVertexFormats();
