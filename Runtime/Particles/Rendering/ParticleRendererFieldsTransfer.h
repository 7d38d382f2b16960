/*
 * Reads or writes the renderer's settings and mesh references through one template, so both
 * directions share the same names and order. That sequence of Transfer and Align calls is the
 * stored layout and must stay as it is for existing data to load. The stream list travels through
 * a temporary array, since only its used part is stored. Data of version 2 or less rebuilds the
 * list from a mask at the end.
 */
#pragma once

// The stored fields of a ParticleSystemRenderer after its Renderer base, in
// one template for the component and for readers of its stored form alone.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"

// The caller sets the class version first, because the last block asks for it.
template <class TransferFunction>
void TransferParticleRendererFields(ParticleRendererSettings& s, PPtr<Mesh> (&meshes)[4], TransferFunction& transfer)
{
    transfer.Transfer(s.m_RenderMode, "m_RenderMode");
    transfer.Transfer(s.m_SortMode, "m_SortMode");
    transfer.Transfer(s.m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(s.m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(s.m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(s.m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(s.m_LengthScale, "m_LengthScale");
    transfer.Transfer(s.m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(s.m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(s.m_RenderAlignment, "m_RenderAlignment");
    transfer.Transfer(s.m_Pivot, "m_Pivot");
    // A local bool carries the setting, so the member holds exactly 0 or 1 afterwards, on writing
    // too.
    bool custom = s.m_UseCustomVertexStreams != 0;
    transfer.Transfer(custom, "m_UseCustomVertexStreams", 0x800000);
    s.m_UseCustomVertexStreams = custom ? 1 : 0;
    transfer.Align();
    // A stored list longer than 39 kinds is cut to 39.
    DynamicArray<uint8_t> streams(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        streams.Assign(s.m_VertexStreams, size_t(VertexStreamListLength(s.m_VertexStreams)));
    transfer.Transfer(streams, "m_VertexStreams");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        const size_t n = std::min(streams.Size(), size_t(kMaxVertexStreamKinds));
        if (n != 0)
            std::memcpy(s.m_VertexStreams, streams.Data(), n);
        // Fills everything after the n kinds read with the end marker, so no kinds from before the
        // load survive.
        std::memset(s.m_VertexStreams + n, kVertexStreamEnd, kVertexStreamListBytes - n);
    }
    transfer.Transfer(meshes[0], "m_Mesh");
    transfer.Transfer(meshes[1], "m_Mesh1");
    transfer.Transfer(meshes[2], "m_Mesh2");
    transfer.Transfer(meshes[3], "m_Mesh3");
    if (transfer.IsVersionAtMost(2))
    {
        int32_t mask = 27;
        transfer.Transfer(mask, "m_VertexStreamMask");
        VertexStreamsFromMask(uint32_t(mask), s.m_VertexStreams);
        // In version 1 data, a mask other than 27 is what turns custom streams on.
        if (transfer.IsVersionAtMost(1) && mask != 27)
            s.m_UseCustomVertexStreams = 1;
    }
}
