// The DSP graph's connections and the system's units.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Audio/Kit/KitGraph.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace FMOD
{
// Walks depth first from a unit back through its inputs, and counts a unit as reaching itself. The
// graph must stay free of loops or this recursion would not end, which is why DSP::addInput asks
// it before linking.
bool Reaches(DSP::Impl* from, DSP::Impl* target)
{
    if (from == target)
        return true;
    for (DSPConnection* c : from->inputs)
        if (Reaches(c->m_Input->m_Impl, target))
            return true;
    return false;
}

// Audio flows from input to output, and the link is listed at both ends. Loops and duplicates are
// not checked here; that is the caller's part.
void Connect(DSP* output, DSP* input, float mix, DSPConnection** connection)
{
    auto* c = NewLabelled<DSPConnection>(kKitConnectionLabel);
    if (c == nullptr)
    {
        // Out of memory: the units stay apart.
        if (connection != nullptr)
            *connection = nullptr;
        return;
    }
    c->m_Input = input;
    c->m_Output = output;
    c->m_Mix = mix;
    output->m_Impl->inputs.push_back(c);
    input->m_Impl->outputs.push_back(c);
    if (connection != nullptr)
        *connection = c;
}

void DeleteConnection(DSPConnection* c)
{
    DeleteLabelled(c, kKitConnectionLabel);
}

// The link leaves both lists before it is freed, so neither end keeps a dead pointer.
void Unlink(DSPConnection* c)
{
    auto& in = c->m_Output->m_Impl->inputs;
    in.erase(std::remove(in.begin(), in.end(), c), in.end());
    auto& out = c->m_Input->m_Impl->outputs;
    out.erase(std::remove(out.begin(), out.end(), c), out.end());
    DeleteConnection(c);
}

// The dsps list owns the handle, while the Impl behind it is deleted by DeleteUnit.
DSP* System::Impl::NewUnit(int type)
{
    auto dsp = std::make_unique<DSP>();
    dsp->m_Impl = new DSP::Impl;
    dsp->m_Impl->system = this;
    dsp->m_Impl->handle = dsp.get();
    dsp->m_Impl->type = type;
    dsp->m_Impl->state.instance = dsp.get();
    DSP* raw = dsp.get();
    dsps.push_back(std::move(dsp));
    return raw;
}

void System::Impl::Disconnect(DSP::Impl* unit)
{
    while (!unit->inputs.empty())
        Unlink(unit->inputs.back());
    while (!unit->outputs.empty())
        Unlink(unit->outputs.back());
}

void System::Impl::DeleteUnit(DSP* dsp)
{
    DSP::Impl* unit = dsp->m_Impl;
    // The units around it join, so that a chain keeps flowing.
    std::vector<DSPConnection*> ins = unit->inputs, outs = unit->outputs;
    // Two inputs and three outputs give up to six links, each with the mix of the input side. A
    // pair that would close a loop is skipped.
    for (DSPConnection* out : outs)
        for (DSPConnection* in : ins)
            if (!Reaches(in->m_Input->m_Impl, out->m_Output->m_Impl))
                Connect(out->m_Output, in->m_Input, in->m_Mix, nullptr);
    // A group feeding into this unit must be pointed elsewhere before the delete: to the first
    // unit downstream, or to the group's head.
    for (auto& g : groups)
        if (g->m_Impl->input == dsp)
            g->m_Impl->input = outs.empty() ? g->m_Impl->head : outs.front()->m_Output;
    Disconnect(unit);
    delete unit;
    dsps.erase(
        std::remove_if(dsps.begin(), dsps.end(), [dsp](const std::unique_ptr<DSP>& d) { return d.get() == dsp; }),
        dsps.end());
}

// ---------------------------------------------------------------------------
// Connections

RESULT DSPConnection::setMix(float volume)
{
    if (IsBad(volume))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Output->m_Impl->system->lock);
    // Negative mixes become 0; there is no upper limit.
    m_Mix = std::max(volume, 0.0f);
    return OK;
}

} // namespace FMOD
