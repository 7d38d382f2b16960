/*
 * Describes the stored form of one video player, so that a serializer can write a seed without the
 * component itself. The members hold defaults that a caller may change, while Transfer alone fixes
 * the order, names and padding in which they are stored. The members are partly grouped by type,
 * so their declaration order is not the stored one.
 */
#pragma once

// The stored fields of a VideoPlayer with its Behaviour base, in the order
// and alignment the component writes them, for seeds of serialized files.

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/PPtr.h"

struct FuzzVideoPlayerRecord
{
    PPtr<Object> gameObject;
    uint8_t enabled = 1;
    PPtr<Object> videoClip, targetCamera, targetTexture, targetMaterialRenderer;
    float targetCameraAlpha = 1.0f;
    int32_t renderMode = 3, aspectRatio = 2, dataSource = 0;
    float playbackSpeed = 1.0f;
    int32_t audioOutputMode = 0;
    DynamicArray<PPtr<Object>> targetAudioSources;
    DynamicArray<float> directAudioVolumes;
    String url, targetMaterialName, targetMaterialProperty{"_MainTex"};
    DynamicArray<bool> enabledAudioTracks, directAudioMutes;
    uint16_t controlledAudioTrackCount = 1;
    bool playOnAwake = true, skipOnDrop = true, looping = true, waitForFirstFrame = false,
         frameReadyEventEnabled = false;

    // The stored type carries the component's name, not this struct's.
    static const char* GetTypeString() { return "VideoPlayer"; }
    // One body serves whichever transfer class is passed in. Moving a line changes the stored
    // layout: targetCameraAlpha, for one, has to stay between videoClip and targetCamera.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // Pads after the one-byte enabled, so that the next reference starts on a boundary.
        transfer.Align();
        transfer.Transfer(videoClip, "m_VideoClip");
        transfer.Transfer(targetCameraAlpha, "m_TargetCameraAlpha");
        transfer.Transfer(targetCamera, "m_TargetCamera");
        transfer.Transfer(targetTexture, "m_TargetTexture");
        transfer.Transfer(targetMaterialRenderer, "m_TargetMaterialRenderer");
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(aspectRatio, "m_AspectRatio");
        transfer.Transfer(dataSource, "m_DataSource");
        transfer.Transfer(playbackSpeed, "m_PlaybackSpeed");
        transfer.Transfer(audioOutputMode, "m_AudioOutputMode");
        transfer.Transfer(targetAudioSources, "m_TargetAudioSources");
        transfer.Transfer(directAudioVolumes, "m_DirectAudioVolumes");
        transfer.Transfer(url, "m_Url");
        transfer.Transfer(targetMaterialName, "m_TargetMaterialName");
        transfer.Transfer(targetMaterialProperty, "m_TargetMaterialProperty");
        // Elements take a byte each, so three tracks would leave the next field off its boundary;
        // both bool arrays are therefore padded before the next field.
        transfer.Transfer(enabledAudioTracks, "m_EnabledAudioTracks", kTransferMetaAlignBytes);
        transfer.Align();
        transfer.Transfer(directAudioMutes, "m_DirectAudioMutes", kTransferMetaAlignBytes);
        transfer.Align();
        // From here on the fields follow one another without padding.
        transfer.Transfer(controlledAudioTrackCount, "m_ControlledAudioTrackCount");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Transfer(skipOnDrop, "m_SkipOnDrop");
        transfer.Transfer(looping, "m_Looping");
        transfer.Transfer(waitForFirstFrame, "m_WaitForFirstFrame");
        transfer.Transfer(frameReadyEventEnabled, "m_FrameReadyEventEnabled");
    }
};
