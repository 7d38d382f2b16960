// The fixture of the component tests: an offline audio manager (each kit
// update mixes one 1024-frame block at 48 kHz) and a data folder holding a
// resource file of WAV data after 100 bytes of other data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

inline constexpr uint64_t kResourcePadding = 100;

class AudioComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("sorvi-audio-components-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        // 100 mono frames of 16-bit values 0, 100, 200, ... after 100 bytes
        // of other data.
        std::vector<int16_t> values(100);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int16_t(i * 100);
        m_Wav = KitTest::Pcm16Wav(values, 1, 48000);
        const std::vector<char> padding(kResourcePadding, char(0xAB));
        std::ofstream resource(m_Folder / "level0.resource", std::ios::binary);
        resource.write(padding.data(), std::streamsize(padding.size()));
        resource.write(reinterpret_cast<const char*>(m_Wav.data()), std::streamsize(m_Wav.size()));
        m_DataFolder = std::make_unique<FixedDataFolder>(m_Folder.string());
        m_Install = std::make_unique<ScopedSeamInstall<ApplicationFolderInterface>>(ApplicationFolderSeam(),
                                                                                    m_DataFolder.get());
        m_Manager = StartOfflineAudioManager(&m_Previous);
        ASSERT_NE(nullptr, m_Manager);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHierarchy(*gameObject);
        for (AudioClip* clip : m_Clips)
            DestroyObjectInstance(clip);
        if (m_Manager != nullptr)
            StopOfflineAudioManager(m_Manager, m_Previous);
        m_Install.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    AudioClip* MakeClip(int loadType = SampleClip::kDecompressOnLoad)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->SetName("Blip");
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 100.0f / 48000.0f;
        clip->m_LoadType = loadType;
        clip->m_Resource.m_Source = "level0.resource";
        clip->m_Resource.m_Offset = kResourcePadding;
        clip->m_Resource.m_Size = m_Wav.size();
        m_Clips.push_back(clip);
        return clip;
    }

    AudioSource* MakeSource(const char* name, AudioClip* clip, bool listener = false)
    {
        const char* withListener[] = {"Transform", "AudioListener", "AudioSource", nullptr};
        const char* plain[] = {"Transform", "AudioSource", nullptr};
        GameObject* gameObject = CreateGameObjectFromList(name, true, 0, listener ? withListener : plain);
        m_Objects.push_back(gameObject);
        AudioSource* source = gameObject->FindComponent<AudioSource>();
        source->SetPlayOnAwake(false);
        source->SetClip(clip);
        return source;
    }

    void Update()
    {
        m_Manager->Update();
        if (SoundManager* sounds = GetSoundManager())
            sounds->Update();
    }

    // Rounds of `count` streamed clips, each made and played by `play` on a
    // source it makes, destroyed while the kit's stream thread refills their
    // sounds; the sources, which keep their voices, go two mixes later.
    void DestroyClipsWhileTheyStream(int rounds, int count, const std::function<AudioClip*(AudioSource*&)>& play)
    {
        for (int round = 0; round < rounds; ++round)
        {
            std::vector<AudioClip*> clips;
            std::vector<AudioSource*> sources(size_t(count), nullptr);
            for (AudioSource*& source : sources)
                clips.push_back(play(source));
            Update();
            Update();
            for (AudioSource* source : sources)
                EXPECT_TRUE(source->IsPlaying()) << round;
            // The mix just drained every ring: the stream thread refills them
            // while the clips go, and goes on pulling the sounds after.
            Update();
            for (AudioClip* clip : clips)
                DestroyObjectInstance(clip);
            // Room for the stream thread to pull before the next mix.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Update();
            Update();
            for (int i = 0; i < count; ++i)
            {
                DestroyObjectHierarchy(*m_Objects.back());
                m_Objects.pop_back();
            }
        }
    }

    // `count` streamed clips made and played by `play`: the kit closes while
    // every sound streams, and the clips go after it.
    void CloseKitWhileClipsStream(int count, const std::function<AudioClip*(AudioSource*&)>& play)
    {
        std::vector<AudioClip*> clips;
        for (int i = 0; i < count; ++i)
        {
            AudioSource* source = nullptr;
            clips.push_back(play(source));
        }
        Update();
        Update();
        StopOfflineAudioManager(m_Manager, m_Previous);
        m_Manager = nullptr;
        for (AudioClip* clip : clips)
            DestroyObjectInstance(clip);
    }

    std::filesystem::path m_Folder;
    std::vector<uint8_t> m_Wav;
    std::unique_ptr<FixedDataFolder> m_DataFolder;
    std::unique_ptr<ScopedSeamInstall<ApplicationFolderInterface>> m_Install;
    AudioManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<AudioClip*> m_Clips;
};
