#pragma once

#include <cstdint>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/Axes.h"
#include "Runtime/AnimationData/BlobTransfer.h"

// One node of a flat, parent-indexed hierarchy: a parent has a smaller
// index than its children.
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};
template <> struct BlobElementTraits<Node>
{
    static constexpr bool kIsScalar = false;
    static constexpr size_t kMinStoredSize = 8;
};

struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (GetBlobTransferKind<TransferFunction>() == BlobTransferKind::kBlobImage)
        {
            // The memory image: one count, then both arrays' pointers.
            transfer.TransferBasicData(m_Count);
            transfer.TransferOffsetPtrArray(m_Node, m_Count, alignof(Node));
            transfer.TransferOffsetPtrArray(m_ID, m_Count, alignof(uint32_t));
        }
        else
        {
            // Nodes and ids share one count; the ids, read last, set it. Ids
            // beyond the stored nodes would index past the node array.
            uint32_t nodeCount = m_Count;
            TransferBlobArray(transfer, nodeCount, m_Node, "m_Node");
            uint32_t idCount = m_Count;
            TransferBlobArray(transfer, idCount, m_ID, "m_ID");
            if constexpr (TransferFunction::IsReading())
            {
                m_Count = idCount;
                if (idCount > nodeCount)
                {
                    BlobTransferDetail::MarkFailed(transfer);
                    m_Count = nodeCount;
                }
            }
        }
        TransferBlobArray(transfer, m_AxesCount, m_AxesArray, "m_AxesArray");
    }
};

// One transform per skeleton node, local or global by its user's convention.
template <class T> struct SkeletonPoseT
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_X, "m_X");
    }
};
using SkeletonPose = SkeletonPoseT<xform>;
using SkeletonMatrixPose = SkeletonPoseT<matrix3x4>;

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, BlobAllocator& allocator);
void CopySkeleton(const Skeleton& source, Skeleton& destination);
int32_t FindSkeletonNodeById(const Skeleton& skeleton, uint32_t id);
void MapSkeletonNodesById(int32_t* out, const Skeleton& a, const Skeleton& b);
void InvertNodeIndexMap(int32_t* out, const int32_t* map, uint32_t mapCount, uint32_t outCount);

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, BlobAllocator& allocator);
SkeletonMatrixPose* CreateMatrixPose(const Skeleton& skeleton, BlobAllocator& allocator);
// Frees a pose made by CreateSkeletonPose; null does nothing.
void DestroySkeletonPose(SkeletonPose* pose, BlobAllocator& allocator);
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
void CopySkeletonPoseByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map);
void CopySkeletonPoseByIds(const Skeleton& a, const SkeletonPose& poseA, const Skeleton& b, SkeletonPose& poseB);
void PoseToMatrices(const SkeletonPose& pose, SkeletonMatrixPose& matrices);

void LocalToGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void LocalToGlobalMatrixPose(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global);
void GlobalToLocalPose(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
void LocalToGlobalNode(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                       int32_t stop);
void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                        int32_t stop);
void LocalToGlobalRotationNode(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                               int32_t stop);
void GlobalToLocalRotations(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
void GlobalToLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                                int32_t stop);
float4 GlobalRotationWithMirroring(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);

// Muscle values of a node's local rotation (half-angle tangents when the
// node has no Axes) and the way back.
float4 GetNodeAxisValues(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
void SetNodeAxisValues(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node);

// Fills a node's Axes from a bone description and a reference pose of
// global transforms; keepSide false mirrors it for the second side.
void SetupAxesFromBoneDescription(Skeleton& skeleton, const SkeletonPose& globalReference,
                                  const AxesBoneDescription& description, int32_t node, int32_t child, bool keepSide,
                                  float lengthFactor);
