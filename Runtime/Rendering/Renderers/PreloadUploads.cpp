#include "Runtime/Rendering/Renderers/PreloadUploads.h"

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

namespace
{
// What the loading steps ask of the manager. A fence names a pending command
// by its id (high 32 bits) and the version it had when queued (low 32 bits),
// so a command taken again from the pool never passes for an older fence.
class PreloadUploads final : public PreloadUploadInterface
{
public:
    // The main thread's step runs one time slice of the quality level's
    // budget on the device.
    void ScheduleUploads() override
    {
        GfxDevice* device = IsGfxDeviceCreated() ? GetGfxDevice() : nullptr;
        if (device == nullptr || FindAsyncUploadManager() == nullptr)
            return;
        const QualitySettings* quality = GetQualitySettings();
        const int timeSliceMs = quality != nullptr ? quality->GetCurrent().asyncUploadTimeSlice : 2;
        const int bufferSizeMB = quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : 4;
        device->AsyncResourceUpload(timeSliceMs, bufferSizeMB, false);
    }
    uint64_t GetUploadFence(Object* object) override
    {
        AsyncUploadManager* manager = FindAsyncUploadManager();
        const AsyncUploadHandle handle = AsyncUploadManager::GetTextureCommand(object);
        if (manager == nullptr || handle.command == nullptr ||
            manager->IsCommandComplete(handle.command, handle.version))
            return 0;
        return uint64_t(manager->GetCommandID(handle.command)) << 32 | handle.version;
    }
    bool IsUploadFenceDone(uint64_t fence) override
    {
        AsyncUploadManager* manager = FindAsyncUploadManager();
        if (manager == nullptr)
            return true;
        AsyncUploadCommand* command = manager->FindCommand(uint32_t(fence >> 32));
        return command == nullptr || manager->IsCommandComplete(command, uint32_t(fence));
    }
};

PreloadUploads s_PreloadUploads;
} // namespace

void InstallPreloadUploads()
{
    PreloadUploadSeam().Install(&s_PreloadUploads);
}
