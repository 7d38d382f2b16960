// Reverbs: their properties and placement are kept for the engine to read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Audio/Kit/KitGraph.h"

namespace FMOD
{
// Stores what the mixer's BlendReverbs reads for each block: activity, properties, position and
// distances. createReverb gives the object to the system's list and hands out a plain pointer,
// which stays good until release or System::close. The setters write under the system lock, which
// the mixer also holds while it blends, so a block sees one whole set of values.
RESULT System::createReverb(Reverb** reverb)
{
    if (reverb == nullptr)
        return ERR_INVALID_PARAM;
    if (!m_Impl->initialized)
        return ERR_UNINITIALIZED;
    Lock lock(m_Impl->lock);
    auto created = std::make_unique<Reverb>();
    created->m_Impl = new Reverb::Impl;
    created->m_Impl->system = m_Impl;
    created->m_Impl->handle = created.get();
    *reverb = created.get();
    m_Impl->reverbs.push_back(std::move(created));
    return OK;
}

RESULT Reverb::release()
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    // The erase destroys this object, so no member may be touched after it; s and self are taken
    // beforehand, and m_Impl is deleted while it can still be reached.
    Reverb* self = this;
    delete m_Impl;
    s.reverbs.erase(std::remove_if(s.reverbs.begin(), s.reverbs.end(),
                                   [self](const std::unique_ptr<Reverb>& r) { return r.get() == self; }),
                    s.reverbs.end());
    return OK;
}

RESULT Reverb::setActive(bool active)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->active = active;
    return OK;
}

RESULT Reverb::setProperties(const REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    m_Impl->properties = *properties;
    return OK;
}

RESULT Reverb::set3DAttributes(const VECTOR* position, float mindistance, float maxdistance)
{
    // Distances and position are checked before anything is stored, so a refused call leaves the
    // old placement whole.
    if (IsBad(mindistance) || IsBad(maxdistance) ||
        (position != nullptr && (IsBad(position->x) || IsBad(position->y) || IsBad(position->z))))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    if (position != nullptr)
        m_Impl->position = *position;
    m_Impl->minDistance = mindistance;
    m_Impl->maxDistance = maxdistance;
    return OK;
}

RESULT Reverb::get3DAttributes(VECTOR* position, float* mindistance, float* maxdistance)
{
    if (position != nullptr)
        *position = m_Impl->position;
    if (mindistance != nullptr)
        *mindistance = m_Impl->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = m_Impl->maxDistance;
    return OK;
}
} // namespace FMOD
