/*
 * Describes a blend tree as stored data: a list of nodes, each with optional records for
 * one-dimensional, two-dimensional or direct blending. Every type has a Transfer method that
 * visits its members in stored order, and the tree's call reaches the nodes and their records
 * through the blob helpers. Each array is transferred together with its own count, so count and
 * pointer must be set as a pair. The node also accepts an older layout when read through a type
 * tree.
 */
#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobTransfer.h"

// How an inner node of a blend tree mixes its children.
enum BlendTreeType : uint32_t
{
    // These numbers are stored in m_BlendType, so renumbering them would change the meaning of
    // existing data.
    kSimple1D = 0,
    kSimpleDirectional2D = 1,
    kFreeformDirectional2D = 2,
    kFreeformCartesian2D = 3,
    kDirect = 4,
};

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    // Holds m_ChildCount entries, one threshold for each child; the count is passed with the array
    // and has no Transfer call of its own.
    OffsetPtr<float> m_ChildThresholdArray;

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

// One child's neighbours as a counted list of indices. It is a type of its own so that
// Blend2dDataConstant can hold lists of differing lengths in one array.
struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_NeighborArray, "m_NeighborArray");
    }
};

// For n children: n positions and magnitudes, n x n pair vectors and inverse
// average magnitudes (pair (i, j) at n * j + i), n neighbour lists.
struct Blend2dDataConstant
{
    // Each array has its own count because the lengths differ. Three children need 3 positions, 3
    // magnitudes and 3 neighbour lists, but 9 pair vectors and 9 inverse magnitudes, with pair (1,
    // 2) at 3 * 2 + 1 = 7.
    uint32_t m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildCount, m_ChildPositionArray, "m_ChildPositionArray");
        TransferBlobArray(transfer, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        TransferBlobArray(transfer, m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
        TransferBlobArray(transfer, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        TransferBlobArray(transfer, m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    // One event ID per child, in contrast to the node's own pair of IDs.
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        // The bool before this takes less than a full word, so the stream is realigned before
        // whatever follows the record.
        transfer.Align();
    }
};

constexpr uint32_t kNoBlendEvent = 0xFFFFFFFFu;
// Has the same value as kNoBlendEvent but belongs to m_ClipID; the two are kept apart because they
// mark different fields as unset.
constexpr uint32_t kInnerNodeClip = 0xFFFFFFFFu;

// One node of the tree, either an inner node with children or a leaf with a clip. The defaults
// describe an inner node without events, children or blend data.
struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kSimple1D;
    uint32_t m_BlendEventID = kNoBlendEvent;
    uint32_t m_BlendEventYID = kNoBlendEvent;
    uint32_t m_ChildCount = 0;
    // Refers to children by number, not by pointer; m_ChildCount gives the length.
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // Keeps kInnerNodeClip unless the node plays a clip.
    uint32_t m_ClipID = kInnerNodeClip;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Declares the current layout as 2, which is what lets the IsVersion(1) test below tell
        // older data apart. The order of the calls that follow is the stored order.
        transfer.SetVersion(2);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        TransferBlobArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices");
        TransferBlobPtr(transfer, m_Blend1dData, "m_Blend1dData");
        TransferBlobPtr(transfer, m_Blend2dData, "m_Blend2dData");
        TransferBlobPtr(transfer, m_BlendDirectData, "m_BlendDirectData");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        // Version 1 kept the thresholds in the node itself.
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            // Runs after the current fields, so m_Blend1dData has already been transferred when
            // EnsureRecord is asked for a record to receive the old thresholds. They end up where
            // version 2 keeps them, and a null record skips the step.
            if (transfer.IsVersion(1))
                if (Blend1dDataConstant* data = BlobTransferDetail::EnsureRecord(transfer, m_Blend1dData))
                    TransferBlobArray(transfer, data->m_ChildCount, data->m_ChildThresholdArray,
                                      "m_ChildThresholdArray");
        }
    }
};

// A flat array of nodes; node 0 is the root, children stand after their node.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    // Each entry is itself a pointer to a node, so reaching a node takes two steps, and
    // m_NodeCount counts the pointers.
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_NodeCount, m_NodeArray, "m_NodeArray");
    }
};
