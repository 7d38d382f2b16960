#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"

// The manager classes, Behaviour, TimeManager and BuildSettings are registered
// for the object-model tests by ServicesTestSupport.cpp, and the manager slots'
// classes are looked up once the registry is complete.

// Which update lists a test behaviour joins.
enum TestBehaviourLists : unsigned
{
    kJoinUpdate = 1,
    kJoinFixedUpdate = 2,
    kJoinLateUpdate = 4,
};

// A behaviour that joins the lists it is told to under its sort key and
// records every call as "<operation>:<name>" in CalledBehaviours().
class TestBehaviour : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour)

    TestBehaviour(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }

    void Update() override { Called("Update"); }
    void FixedUpdate() override { Called("FixedUpdate"); }
    void LateUpdate() override { Called("LateUpdate"); }
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string m_Label;
    int32_t m_SortKey = 0;
    unsigned m_Lists = kJoinUpdate;
    int m_AddCount = 0;
    int m_RemoveCount = 0;
    std::function<void(TestBehaviour&)> m_OnCall;

private:
    void Called(const char* operation);

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

std::vector<std::string>& CalledBehaviours();
