// DSP units: made from a description or by type, their graph edges and parameters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Audio/Kit/KitGraph.h"

namespace FMOD
{
// ---------------------------------------------------------------------------
// DSP units and connections

RESULT System::createDSP(const DSP_DESCRIPTION* description, DSP** dsp)
{
    Impl& s = *m_Impl;
    if (description == nullptr || dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    // The count sizes the parameter array below, so it is bounded first. Zero is fine and gives a
    // unit without parameters.
    if (description->numparameters < 0 || description->numparameters > 1024)
        return ERR_INVALID_PARAM;
    DSP* created = nullptr;
    {
        // This block ends before the create callback is called, so the lock is not held while
        // outside code sets up its state.
        Lock lock(s.lock);
        created = s.NewUnit(DSP_TYPE_UNKNOWN);
        // The struct is copied, but paramdesc inside it is still the caller's pointer.
        // getParameterInfo reads through it later, so that table must live as long as the unit.
        created->m_Impl->description = *description;
        // A name may fill its whole array with no end mark. getInfo reads it as a string, so the
        // last byte is forced to zero.
        created->m_Impl->description.name[sizeof(description->name) - 1] = 0;
        created->m_Impl->userData = description->userdata;
        created->m_Impl->parameters.assign(size_t(description->numparameters), 0.0f);
        if (description->paramdesc != nullptr)
            for (int i = 0; i < description->numparameters; ++i)
                created->m_Impl->parameters[size_t(i)] = description->paramdesc[i].defaultval;
    }
    // The create callback runs on the caller's thread.
    if (description->create != nullptr)
    {
        // When create fails, the unit is taken out again and the caller's pointer stays null. The
        // release callback is not called for it.
        const RESULT result = description->create(&created->m_Impl->state);
        if (result != OK)
        {
            Lock lock(s.lock);
            s.DeleteUnit(created);
            return result;
        }
    }
    *dsp = created;
    return OK;
}

RESULT System::createDSPByType(int type, DSP** dsp)
{
    Impl& s = *m_Impl;
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    // A number outside the known range is an invalid parameter, while a known type that the kit
    // does not offer gives ERR_UNSUPPORTED below.
    if (type < DSP_TYPE_MIXER || type > DSP_TYPE_MAX)
        return ERR_INVALID_PARAM;
    // The mixer passes audio through; the effects are the kit's own.
    if (type != DSP_TYPE_MIXER && type != DSP_TYPE_LOWPASS && type != DSP_TYPE_HIGHPASS && type != DSP_TYPE_ECHO &&
        type != DSP_TYPE_DISTORTION && type != DSP_TYPE_CHORUS && type != DSP_TYPE_SFXREVERB)
        return ERR_UNSUPPORTED;
    Lock lock(s.lock);
    DSP* created = s.NewUnit(type);
    // The length of this list also sets which indexes setParameter and getParameter accept for the
    // unit.
    created->m_Impl->parameters = BuiltinDefaults(type);
    *dsp = created;
    return OK;
}

RESULT DSP::release()
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    if (m_Impl->kitOwned)
        return ERR_INVALID_PARAM;
    // The release callback runs on the caller's thread, with the mixer held off.
    if (m_Impl->description.release != nullptr)
        m_Impl->description.release(&m_Impl->state);
    // Voices playing this unit are finished first and their source cleared, so none still points
    // at it once it is deleted. The distance from the start of the array is the voice's slot.
    for (Voice& v : s.voices)
        if (v.used && v.source == this)
            v.source = nullptr, v.finished = false, s.FinishVoice(int(&v - s.voices.data()));
    // This object no longer exists after the call, so nothing below may touch its members. The
    // lock lives in the system, which s still refers to.
    s.DeleteUnit(this);
    return OK;
}

RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    if (target == nullptr)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    // The target is to feed this unit, so it must not already be fed by it. If A has B as an
    // input, B.addInput(A) finds B from A and is refused. Adding a unit to itself fails the same
    // way.
    if (Reaches(target->m_Impl, m_Impl))
        return ERR_DSP_CONNECTION;
    Connect(this, target, 1.0f, connection);
    return OK;
}

RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    // Unlink shortens the list it is working on, so the loop takes the last link until none is
    // left. Unlike remove, this does not join the neighbours, and a chain is cut here.
    if (inputs)
        while (!m_Impl->inputs.empty())
            Unlink(m_Impl->inputs.back());
    if (outputs)
        while (!m_Impl->outputs.empty())
            Unlink(m_Impl->outputs.back());
    return OK;
}

// Takes the unit out of its chain but keeps it alive with its parameters, so it can be linked in
// again, where release would delete it.
RESULT DSP::remove()
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    if (m_Impl->kitOwned)
        return ERR_INVALID_PARAM;
    std::vector<DSPConnection*> ins = m_Impl->inputs, outs = m_Impl->outputs;
    // Each new link stands in for a path that already ran through this unit, so it cannot close a
    // loop. It carries the mix of the input side; the mix of the output side is dropped.
    for (DSPConnection* out : outs)
        for (DSPConnection* in : ins)
            Connect(out->m_Output, in->m_Input, in->m_Mix, nullptr);
    // New voices connect to the group's input, so that pointer has to move on, or they would feed
    // a unit that leads nowhere.
    for (auto& g : s.groups)
        if (g->m_Impl->input == this)
            g->m_Impl->input = outs.empty() ? g->m_Impl->head : outs.front()->m_Output;
    s.Disconnect(m_Impl);
    return OK;
}

RESULT DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    Lock lock(m_Impl->system->lock);
    // The sign is tested before the cast, which would turn -1 into a huge index. Indexes are
    // places in the current list and shift when an earlier link is removed.
    if (index < 0 || size_t(index) >= m_Impl->inputs.size())
        return ERR_INVALID_PARAM;
    DSPConnection* c = m_Impl->inputs[size_t(index)];
    if (input != nullptr)
        *input = c->m_Input;
    if (connection != nullptr)
        *connection = c;
    return OK;
}

RESULT DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->outputs.size())
        return ERR_INVALID_PARAM;
    // The link handed out is the graph's own object and dies when either end is unlinked, so a
    // caller must not keep it past that.
    DSPConnection* c = m_Impl->outputs[size_t(index)];
    if (output != nullptr)
        *output = c->m_Output;
    if (connection != nullptr)
        *connection = c;
    return OK;
}

RESULT DSP::setActive(bool active)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->active = active;
    return OK;
}

RESULT DSP::setBypass(bool bypass)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->bypass = bypass;
    return OK;
}

RESULT DSP::setParameter(int index, float value)
{
    if (IsBad(value))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->parameters.size())
        return ERR_INVALID_PARAM;
    // The value is stored before the callback hears of it, and it stays stored whatever the
    // callback returns. The caller gets the callback's result.
    m_Impl->parameters[size_t(index)] = value;
    if (m_Impl->description.setparameter != nullptr)
        return m_Impl->description.setparameter(&m_Impl->state, index, value);
    return OK;
}

RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    if (value == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->parameters.size())
        return ERR_INVALID_PARAM;
    *value = m_Impl->parameters[size_t(index)];
    // The text is emptied first, so a unit without a getparameter callback gives back the stored
    // number and an empty string.
    if (valuestr != nullptr && valuestrlen > 0)
        valuestr[0] = 0;
    if (m_Impl->description.getparameter != nullptr)
    {
        // The callback is not told the caller's buffer size, so it writes to a local buffer of 16.
        // The text is then cut to fit: a valuestrlen of 8 keeps at most 7 characters and the end
        // mark.
        char text[16] = {};
        const RESULT result = m_Impl->description.getparameter(&m_Impl->state, index, value, text);
        text[15] = 0;
        if (valuestr != nullptr && valuestrlen > 0)
        {
            std::strncpy(valuestr, text, size_t(valuestrlen) - 1);
            valuestr[valuestrlen - 1] = 0;
        }
        return result;
    }
    return OK;
}

RESULT DSP::reset()
{
    Lock lock(m_Impl->system->lock);
    return m_Impl->description.reset != nullptr ? m_Impl->description.reset(&m_Impl->state) : OK;
}

RESULT DSP::getParameterInfo(int index, DSP_PARAMETERDESC** desc)
{
    if (desc == nullptr)
        return ERR_INVALID_PARAM;
    *desc = nullptr;
    const DSP_DESCRIPTION& description = m_Impl->description;
    // A unit without a description table has no parameter info, even though its parameters can be
    // set and read by index.
    if (description.paramdesc == nullptr || index < 0 || index >= description.numparameters)
        return ERR_INVALID_PARAM;
    *desc = &description.paramdesc[index];
    return OK;
}

RESULT DSP::setUserData(void* userdata)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->userData = userdata;
    return OK;
}

RESULT DSP::getInfo(char* name, unsigned int* version, int* channels)
{
    if (name != nullptr)
    {
        const char* text = m_Impl->description.name;
        // A name given in the description wins. Units with none are named after their type, and
        // any other type leaves the name empty.
        if (text[0] == '\0')
        {
            switch (m_Impl->type)
            {
            case DSP_TYPE_MIXER:
                text = "Mixer";
                break;
            case DSP_TYPE_LOWPASS:
                text = "Lowpass";
                break;
            case DSP_TYPE_HIGHPASS:
                text = "Highpass";
                break;
            case DSP_TYPE_ECHO:
                text = "Echo";
                break;
            case DSP_TYPE_DISTORTION:
                text = "Distortion";
                break;
            case DSP_TYPE_CHORUS:
                text = "Chorus";
                break;
            case DSP_TYPE_SFXREVERB:
                text = "SFX Reverb";
                break;
            default:
                break;
            }
        }
        // The caller's buffer must hold 32 bytes; a longer name is cut to 31 characters.
        std::snprintf(name, 32, "%s", text);
    }
    if (version != nullptr)
        *version = m_Impl->description.version;
    if (channels != nullptr)
        *channels = m_Impl->description.channels;
    return OK;
}

} // namespace FMOD
