/*
 * Keeps the list of enabled players and passes the process-wide phases on to them: the frame
 * update, the drawing into render textures, and the application's pause and resume. Each player on
 * the list draws or updates itself; the manager only decides which ones are called and when. Both
 * lists hold raw pointers, so a player must be removed before it is destroyed.
 */
#include "Runtime/Media/Video/VideoPlayerManager.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Media/Video/VideoPlayback.h"
#include "Runtime/Media/Video/VideoPlaybackManager.h"
#include "Runtime/Media/Video/VideoPlayer.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"

VideoPlayerManager* VideoPlayerManager::s_Instance = nullptr;

void VideoPlayerManager::Create()
{
    // A repeated call keeps the existing manager and its players.
    if (s_Instance != nullptr)
        return;
    s_Instance = NewLabelled<VideoPlayerManager>(kMemVideo);
    SetVideoInterface(s_Instance);
}

void VideoPlayerManager::Destroy()
{
    if (s_Instance == nullptr)
        return;
    // Another interface may have been installed since, and that one must stay. The slot is cleared
    // before the delete so that it never points at a freed manager.
    if (GetVideoInterface() == s_Instance)
        SetVideoInterface(nullptr);
    DeleteLabelled(s_Instance, kMemVideo);
    s_Instance = nullptr;
}

void VideoPlayerManager::AddPlayer(VideoPlayer& player)
{
    // A player listed twice would be updated twice per frame.
    if (std::find(m_Players.begin(), m_Players.end(), &player) == m_Players.end())
        m_Players.PushBack(&player);
}

namespace
{
void RemoveFrom(DynamicArray<VideoPlayer*>& list, VideoPlayer* player)
{
    // Erase moves the next element into slot i, so the index advances only when nothing was
    // erased; otherwise the second of two neighbouring matches would be skipped.
    for (size_t i = 0; i < list.Size();)
        if (list[i] == player)
            list.Erase(i);
        else
            ++i;
}
} // namespace

void VideoPlayerManager::RemovePlayer(VideoPlayer& player)
{
    RemoveFrom(m_Players, &player);
    // A player that leaves during an application pause must also leave this list, or the resume
    // would call Play on it.
    RemoveFrom(m_ToResume, &player);
}

void VideoPlayerManager::UpdatePlayers()
{
    // A player's events may enable or disable players: walk by index.
    for (size_t i = 0; i < m_Players.Size(); ++i)
        m_Players[i]->Update();
}

void VideoPlayerManager::RenderToTextureTargets()
{
    for (size_t i = 0; i < m_Players.Size(); ++i)
    {
        VideoPlayer* player = m_Players[i];
        // Mode 2 alone draws here; the camera modes draw from their camera callback.
        if (player->GetRenderMode() != 2)
            continue;
        if (RenderTexture* target = player->GetTargetTexture())
            player->RenderToTarget(0.0f, 0.0f, float(target->GetWidth()), float(target->GetHeight()));
    }
}

void VideoPlayerManager::SetPaused(bool paused)
{
    if (paused)
    {
        for (VideoPlayer* player : m_Players)
            if (player->IsPlaying())
            {
                player->Pause();
                // Pause may take the player off the manager. Only one that is still registered is
                // remembered, since RemovePlayer is what later drops it from m_ToResume.
                if (player->IsAddedToManager())
                    m_ToResume.PushBack(player);
            }
        VideoPlaybackManager::PauseClock();
        return;
    }
    // Only players that the application pause stopped are here, so one paused earlier stays
    // paused. The check passes over one that was started again in the meantime.
    for (VideoPlayer* player : m_ToResume)
        if (!player->IsPlaying())
            player->Play();
    m_ToResume.Clear();
    VideoPlaybackManager::ResumeClock();
}

void VideoPlayerManager::UpdateClocks()
{
    VideoPlaybackManager::UpdateClocks();
}
