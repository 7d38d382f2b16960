#pragma once

#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"

class TypeRegistry;

// The packed procedural graphs of procedural materials (registered as
// "SubstanceArchive", 184). Its bytes live in a counted SubstancePackageData,
// which outlives the archive while materials use it.
class SubstanceArchive : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;
    static void RegisterClass(TypeRegistry& registry);

    void OnCreatedOrLoaded(AwakeMode mode) override;
    SubstancePackageData* GetPackageData() const { return m_Package; }
    void SetPackageBytes(std::vector<uint8_t> bytes);

private:
    SubstancePackageData* m_Package;
};

template <class TransferFunction> void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    TransferVector<uint8_t> bytes;
    if constexpr (!TransferFunction::IsReading())
        bytes.assign(m_Package->GetBytes().begin(), m_Package->GetBytes().end());
    transfer.Transfer(bytes, "m_PackageData");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        SetPackageBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Links the snapshots queued in one frame into one assembly and kit handle
// (worker thread).
void PackSubstances(std::vector<ProceduralMaterialData*>& snapshots);
// Creates each record's output with its channel shuffle on the linker; 0 or the kit's error code.
struct SubstanceKitLinkerHandle;
uint32_t ShuffleOutputs(SubstanceKitLinkerHandle* linker, std::vector<SubstanceOutputRecord>& records,
                        SubstanceInputs& inputs);
