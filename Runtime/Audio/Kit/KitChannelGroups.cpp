// Channel groups: the tree of groups, their units and their shared settings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Audio/Kit/KitGraph.h"

namespace FMOD
{
// ---------------------------------------------------------------------------
// Channel groups

RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    // A group is a chain of DSP units between two ends: `head` sends its signal up to the parent,
    // and `input` is where voices and child groups connect. `groups` owns the handle through a
    // unique_ptr, while `m_Impl` is a plain allocation that release() deletes by hand.
    Impl& s = *m_Impl;
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    Lock lock(s.lock);
    auto created = std::make_unique<ChannelGroup>();
    created->m_Impl = new ChannelGroup::Impl;
    ChannelGroup::Impl& g = *created->m_Impl;
    g.system = &s;
    g.handle = created.get();
    g.name = name != nullptr ? name : "";
    g.head = s.NewUnit(DSP_TYPE_MIXER);
    g.head->m_Impl->groupHead = &g;
    // addDSP refuses units with this mark, so a group's head can't be inserted into another
    // group's chain.
    g.head->m_Impl->kitOwned = true;
    // With no units added yet, one mixer unit serves as both ends.
    g.input = g.head;
    // A new group plays into the master group.
    if (s.master != nullptr)
    {
        g.parent = s.master->m_Impl;
        s.master->m_Impl->children.push_back(created.get());
        // Connecting to the master's `input` rather than its head sends the new group through the
        // units added to the master.
        Connect(s.master->m_Impl->input, g.head, 1.0f, nullptr);
    }
    *group = created.get();
    // The move leaves `created` null, so the caller's pointer has to be taken before it.
    s.groups.push_back(std::move(created));
    return OK;
}

RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    if (!m_Impl->initialized)
        return ERR_UNINITIALIZED;
    *group = m_Impl->master;
    return OK;
}

// Dissolves the group without stopping its voices: they and the child groups are reconnected to
// the parent before the head unit goes away. The handle itself is destroyed, so the caller's
// pointer is dead after OK.
RESULT ChannelGroup::release()
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    if (m_Impl->master)
        return ERR_INVALID_PARAM;
    ChannelGroup::Impl* parent = m_Impl->parent != nullptr ? m_Impl->parent : s.master->m_Impl;
    // Its voices and child groups move to its parent.
    for (Voice& v : s.voices)
        if (v.used && v.group == m_Impl)
        {
            // The loop runs over a copy because Unlink changes the unit's own list of outputs.
            for (DSPConnection* c : std::vector<DSPConnection*>(v.unit->m_Impl->outputs))
                Unlink(c);
            v.group = parent;
            Connect(parent->input, v.unit, 1.0f, nullptr);
        }
    // addGroup erases the child from this group's list, hence the copy. It also takes the system
    // lock again, so that lock has to allow re-entry by the thread holding it.
    for (ChannelGroup* child : std::vector<ChannelGroup*>(m_Impl->children))
        parent->handle->addGroup(child);
    if (m_Impl->parent != nullptr)
    {
        auto& siblings = m_Impl->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Units added to the group stay alive (the caller releases them).
    DSP* unit = m_Impl->input;
    while (unit != m_Impl->head)
    {
        // The unit above is read first, since disconnecting drops the link that leads to it. With
        // A and then B added, the walk goes A, B and stops at the head.
        DSP* above = unit->m_Impl->outputs.empty() ? m_Impl->head : unit->m_Impl->outputs.front()->m_Output;
        s.Disconnect(unit->m_Impl);
        unit = above;
    }
    m_Impl->input = m_Impl->head;
    s.DeleteUnit(m_Impl->head);
    // Erasing the entry destroys this object, so nothing after it may touch a member. `s` and the
    // lock belong to the system and outlive the group.
    ChannelGroup* self = this;
    delete m_Impl;
    s.groups.erase(std::remove_if(s.groups.begin(), s.groups.end(),
                                  [self](const std::unique_ptr<ChannelGroup>& g) { return g.get() == self; }),
                   s.groups.end());
    return OK;
}

RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    if (group == nullptr || group == this || group->m_Impl->master)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    // Walks from this group up to the root and refuses one of its own ancestors, which would close
    // a loop in the graph. If A contains B, B.addGroup(A) visits B, then A, and fails.
    for (ChannelGroup::Impl* g = m_Impl; g != nullptr; g = g->parent)
        if (g == group->m_Impl)
            return ERR_INVALID_PARAM;
    ChannelGroup::Impl& child = *group->m_Impl;
    // A group has one parent at a time, so it leaves the old list first. Adding a child again to
    // the same parent moves it to the end and shifts the getGroup indices.
    if (child.parent != nullptr)
    {
        auto& siblings = child.parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    for (DSPConnection* c : std::vector<DSPConnection*>(child.head->m_Impl->outputs))
        Unlink(c);
    child.parent = m_Impl;
    m_Impl->children.push_back(group);
    // Only the child's head is reconnected; its own voices, units and children hang below it and
    // move along.
    Connect(m_Impl->input, child.head, 1.0f, nullptr);
    return OK;
}

RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->children.size())
        return ERR_INVALID_PARAM;
    *group = m_Impl->children[size_t(index)];
    return OK;
}

RESULT ChannelGroup::getNumChannels(int* count)
{
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    int n = 0;
    // getChannel applies the same test, so its valid indices run from 0 to this count minus 1 as
    // long as no voice starts, ends or changes group in between.
    for (const Voice& v : s.voices)
        n += v.used && !v.finished && v.group == m_Impl ? 1 : 0;
    *count = n;
    return OK;
}

RESULT ChannelGroup::getChannel(int index, Channel* channel)
{
    if (channel == nullptr)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    int n = 0;
    for (size_t i = 0; i < s.voices.size(); ++i)
    {
        const Voice& v = s.voices[i];
        // `n++` is reached only for a matching voice, so the index counts matches, not slots. If
        // slots 2, 5 and 9 match, index 1 gives slot 5. A negative index matches nothing and ends
        // in ERR_INVALID_PARAM.
        if (v.used && !v.finished && v.group == m_Impl && n++ == index)
        {
            channel->m_System = s.handle;
            // Slot 5 with generation 3 gives 0x30005.
            channel->m_Handle = uint32_t(i) | v.generation << 16;
            return OK;
        }
    }
    return ERR_INVALID_PARAM;
}

RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (dsp == nullptr || dsp->m_Impl->kitOwned)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    DSP::Impl& unit = *dsp->m_Impl;
    // Only an unconnected unit can be inserted; one still in another chain has to be disconnected
    // first.
    if (!unit.inputs.empty() || !unit.outputs.empty())
        return ERR_DSP_CONNECTION;
    // The unit takes the head's inputs and becomes the head's only input.
    DSP::Impl& head = *m_Impl->head->m_Impl;
    for (DSPConnection* c : std::vector<DSPConnection*>(head.inputs))
    {
        DSP* input = c->m_Input;
        const float mix = c->m_Mix;
        Unlink(c);
        Connect(dsp, input, mix, nullptr);
    }
    Connect(m_Impl->head, dsp, 1.0f, connection);
    // Only the first unit added becomes the entry point. After A and then B the chain is A, B,
    // head, and `input` stays at A, so later voices still pass through both.
    if (m_Impl->input == m_Impl->head)
        m_Impl->input = dsp;
    return OK;
}

RESULT ChannelGroup::setVolume(float volume)
{
    if (IsBad(volume))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    // std::max would let a NaN through, so the float check has to come first. There is no upper
    // limit.
    m_Impl->volume = std::max(volume, 0.0f);
    return OK;
}

RESULT ChannelGroup::setPitch(float pitch)
{
    if (IsBad(pitch))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    m_Impl->pitch = std::clamp(pitch, 0.0f, 10.0f);
    return OK;
}

RESULT ChannelGroup::setMute(bool mute)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->mute = mute;
    return OK;
}

RESULT ChannelGroup::setPaused(bool paused)
{
    Lock lock(m_Impl->system->lock);
    // Only the group's flag changes; the voices keep their own paused state.
    m_Impl->paused = paused;
    return OK;
}

RESULT ChannelGroup::setAudibilityFactor(float factor)
{
    if (IsBad(factor))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    m_Impl->audibility = std::clamp(factor, 0.0f, 1000.0f);
    return OK;
}

RESULT ChannelGroup::stop()
{
    // Handles are gathered under the lock and stopped after it is released. A voice that ends in
    // between leaves a stale generation in its handle, so its stop() fails harmlessly and the
    // result is ignored. Voices of child groups are not included.
    System::Impl& s = *m_Impl->system;
    std::vector<Channel> channels;
    {
        Lock lock(s.lock);
        for (size_t i = 0; i < s.voices.size(); ++i)
        {
            const Voice& v = s.voices[i];
            if (v.used && v.group == m_Impl)
            {
                Channel c;
                c.m_System = s.handle;
                c.m_Handle = uint32_t(i) | v.generation << 16;
                channels.push_back(c);
            }
        }
    }
    for (Channel& c : channels)
        c.stop();
    return OK;
}

RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (name == nullptr || namelen <= 0)
        return ERR_INVALID_PARAM;
    std::strncpy(name, m_Impl->name.c_str(), size_t(namelen) - 1);
    // strncpy writes no terminator when the name fills the space. With namelen 4, "Music" becomes
    // "Mus", and the result is still OK.
    name[namelen - 1] = 0;
    return OK;
}

RESULT ChannelGroup::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    const int frames = int(s.bufferLength);
    if (wavearray == nullptr || numvalues <= 0 || numvalues > frames || channeloffset < 0 ||
        channeloffset >= s.outChannels)
        return ERR_INVALID_PARAM;
    const DspBuffer& block = m_Impl->lastBlock;
    for (int i = 0; i < numvalues; ++i)
    {
        // Picks one channel from the newest frames of the interleaved block. With 1024 frames, 2
        // channels, 256 values and channel 1, the first value is at 768 × 2 + 1 = 1537. Positions
        // beyond the stored block read as silence.
        const size_t at = size_t(frames - numvalues + i) * unsigned(s.outChannels) + unsigned(channeloffset);
        wavearray[i] = at < block.size() ? block[at] : 0.0f;
    }
    return OK;
}

RESULT ChannelGroup::getSpectrum(float* spectrumarray, int numvalues, int channeloffset, int windowtype)
{
    System::Impl& s = *m_Impl->system;
    // The upper half of a real signal's spectrum mirrors the lower, so the transform needs twice
    // as many samples as values returned: 512 values take 1024 frames, which must fit in one mix
    // block.
    const int size = numvalues * 2;
    if (spectrumarray == nullptr || numvalues < 64 || (numvalues & (numvalues - 1)) != 0 ||
        size > int(s.bufferLength) || windowtype < DSP_FFT_WINDOW_RECT || windowtype > DSP_FFT_WINDOW_BLACKMANHARRIS)
        return ERR_INVALID_PARAM;
    std::vector<float> wave(static_cast<size_t>(size));
    const RESULT result = getWaveData(wave.data(), size, channeloffset);
    if (result != OK)
        return result;
    std::vector<double> re(static_cast<size_t>(size)), im(static_cast<size_t>(size), 0.0);
    for (int i = 0; i < size; ++i)
    {
        // Runs from 0 at the first sample to exactly 1 at the last, making the windows symmetric:
        // Hanning is 0 at both ends.
        const double x = double(i) / double(size - 1);
        double w = 1.0;
        switch (windowtype)
        {
        case DSP_FFT_WINDOW_TRIANGLE:
            w = 1.0 - std::fabs(2.0 * x - 1.0);
            break;
        case DSP_FFT_WINDOW_HAMMING:
            w = 0.54 - 0.46 * std::cos(2 * M_PI * x);
            break;
        case DSP_FFT_WINDOW_HANNING:
            w = 0.5 - 0.5 * std::cos(2 * M_PI * x);
            break;
        case DSP_FFT_WINDOW_BLACKMAN:
            w = 0.42 - 0.5 * std::cos(2 * M_PI * x) + 0.08 * std::cos(4 * M_PI * x);
            break;
        case DSP_FFT_WINDOW_BLACKMANHARRIS:
            w = 0.35875 - 0.48829 * std::cos(2 * M_PI * x) + 0.14128 * std::cos(4 * M_PI * x) -
                0.01168 * std::cos(6 * M_PI * x);
            break;
        default:
            break;
        }
        re[size_t(i)] = wave[size_t(i)] * w;
    }
    // In-place radix-2 transform.
    for (int i = 1, j = 0; i < size; ++i)
    {
        // Adds one to `j` with its bits reversed, carrying from the top bit down. For size 8, `j`
        // runs 4, 2, 6, 1, 5, 3, 7; swapping only when i < j keeps a pair from being swapped back.
        int bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[size_t(i)], re[size_t(j)]);
            std::swap(im[size_t(i)], im[size_t(j)]);
        }
    }
    // Merges neighbouring transforms of half the length, doubling until one spans the block; this
    // relies on the bit-reversed order made above.
    for (int len = 2; len <= size; len <<= 1)
    {
        const double angle = -2 * M_PI / len;
        for (int i = 0; i < size; i += len)
            for (int k = 0; k < len / 2; ++k)
            {
                const double wr = std::cos(angle * k), wi = std::sin(angle * k);
                const size_t a = size_t(i + k), b = size_t(i + k + len / 2);
                const double tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                // The `b` entries are written first because they need the old `a` values, which
                // the next lines overwrite.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    // Entry k covers k × rate / size; a full-scale sine on a bin reads 1.
    for (int k = 0; k < numvalues; ++k)
        spectrumarray[k] = float(std::sqrt(re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)]) / numvalues);
    return OK;
}

RESULT ChannelGroup::setUserData(void* userdata)
{
    m_Impl->userData = userdata;
    return OK;
}

} // namespace FMOD
