#pragma once

#include <cstring>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/Foundation/Strings/String.h"

// A stored blob size may not stand for more memory than this many bytes per
// byte left in the object's data: a record's 32-bit memory image is at most
// three times its stored bytes (an empty array inside a record reached by a
// pointer), plus alignment.
constexpr uint64_t kMaxBlobBytesPerStoredByte = 4;
constexpr uint64_t kBlobSizeSlack = 64;

namespace BlobTransferDetail
{
// Bytes left in the object's data after the field just read; UINT64_MAX when unknown.
template <class TransferFunction> uint64_t BytesLeftAfterSize(TransferFunction& transfer)
{
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (!transfer.DidReadLastField())
            return UINT64_MAX;
        auto& reader = transfer.GetCachedReader();
        return reader.GetEndPosition() > reader.GetPosition() ? reader.GetEndPosition() - reader.GetPosition() : 0;
    }
    else
        return transfer.GetCachedReader().GetRemaining();
}
} // namespace BlobTransferDetail

// The blob root of an owning object: the size field, then the root record,
// every allocation from the owner's allocator. Reading reserves the stored
// size as a first block and creates the root (zero-filled) before it is
// looked up; a type tree without the root node leaves no root. False when the stored size cannot fit the object's data,
// an allocation failed or a stored count could not fit: the owner refuses the object. The user data of the transfer is
// put back afterwards.
template <class TransferFunction, class Root>
bool TransferBlob(TransferFunction& transfer, Root*& root, const char* rootName, uint32_t& size, const char* sizeName,
                  ChainedBlockAllocator& allocator)
{
    constexpr BlobTransferKind kind = GetBlobTransferKind<TransferFunction>();
    const intptr_t savedUserData = transfer.GetUserData();
    BlobTransferContext context;
    context.allocator = &allocator;
    SetBlobTransferContext(transfer, &context);

    auto createRoot = [&]() -> bool
    {
        if (root != nullptr)
            return true;
        void* memory = allocator.Allocate(sizeof(Root), alignof(Root));
        if (memory == nullptr)
            return false;
        std::memset(memory, 0, sizeof(Root));
        root = new (memory) Root();
        return true;
    };

    bool ok = true;
    if constexpr (kind == BlobTransferKind::kTypeTreeBuild)
    {
        transfer.Transfer(size, sizeName);
        Root record{};
        transfer.Transfer(record, rootName);
    }
    else if constexpr (kind == BlobTransferKind::kTypeTreeRead || kind == BlobTransferKind::kBinaryRead)
    {
        transfer.Transfer(size, sizeName);
        const uint64_t left = BlobTransferDetail::BytesLeftAfterSize(transfer);
        if (left != UINT64_MAX && uint64_t(size) > left * kMaxBlobBytesPerStoredByte + kBlobSizeSlack)
            ok = false;
        else
        {
            if (root == nullptr && !allocator.Reserve(size))
                ok = false;
            else if (!createRoot())
                ok = false;
            else if constexpr (kind == BlobTransferKind::kTypeTreeRead)
            {
                transfer.Transfer(*root, rootName);
                // A stored tree without the root node holds no blob.
                if (!transfer.DidReadLastField())
                {
                    root = nullptr;
                    size = 0;
                }
            }
            else
                SerializeTraits<Root>::Transfer(*root, transfer);
        }
    }
    else if constexpr (kind == BlobTransferKind::kBinaryWrite)
    {
        transfer.Transfer(size, sizeName);
        if (createRoot())
            SerializeTraits<Root>::Transfer(*root, transfer);
        else
        {
            Root record{};
            SerializeTraits<Root>::Transfer(record, transfer);
            ok = false;
        }
    }
    else if constexpr (kind == BlobTransferKind::kRemap)
    {
        if (root != nullptr)
            SerializeTraits<Root>::Transfer(*root, transfer);
    }
    transfer.SetUserData(savedUserData);
    return ok && !context.failed;
}

// Checks every index of a loaded controller blob against what it indexes;
// false with the first fault described in reason.
bool ValidateControllerConstant(const ControllerConstant& controller, String& reason);

// The constant blob an AnimatorController owns: "m_ControllerSize" and
// "m_Controller". A blob that cannot be read whole or holds an invalid index
// is refused: one error naming the object, and the controller is left
// without layers.
class ControllerBlob
{
public:
    ControllerBlob() = default;
    ~ControllerBlob() { Release(); }
    ControllerBlob(const ControllerBlob&) = delete;
    ControllerBlob& operator=(const ControllerBlob&) = delete;

    // objectName names the owner in the error of a refused blob.
    template <class TransferFunction> void Transfer(TransferFunction& transfer, const char* objectName)
    {
        // A read replaces what was held.
        if constexpr (TransferFunction::IsReading())
            Release();
        const bool ok =
            TransferBlob(transfer, m_Controller, "m_Controller", m_ControllerSize, "m_ControllerSize", m_Allocator);
        if constexpr (TransferFunction::IsReading())
            FinishRead(ok, objectName);
    }

    ControllerConstant* GetController() const { return m_Controller; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    void SetControllerSize(uint32_t size) { m_ControllerSize = size; }
    ChainedBlockAllocator& GetAllocator() { return m_Allocator; }
    // Takes a root already made in the allocator's blocks.
    void Adopt(ControllerConstant* root, uint32_t size)
    {
        m_Controller = root;
        m_ControllerSize = size;
    }
    // Makes an empty root from the allocator when there is none.
    ControllerConstant* GetOrCreateController();
    void Release();

private:
    void FinishRead(bool ok, const char* objectName);

    ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    ChainedBlockAllocator m_Allocator;
};
