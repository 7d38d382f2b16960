#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

class Collider;
class Rigidbody;

// One contact point of a contact record.
struct ContactRecordPoint
{
    Collider* collider0;
    Collider* collider1;
    Vector3f point;
    Vector3f normal;
    float separation;
};

// One reported shape pair of a step (the record handed to collision messages
// as their argument). The side flag says which body the message being
// delivered is for; side 1 sees collider 0 and the negated normal.
struct Collision
{
    uint32_t events = 0; // 4 touch found, 8 touch persists, 16 touch lost
    uint8_t side = 0;
    Rigidbody* rigidbody0 = nullptr;
    Rigidbody* rigidbody1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f totalImpulse;
    // Linear velocity of actor 0 minus that of actor 1 (non-dynamic: zero).
    Vector3f relativeVelocity;
    std::vector<ContactRecordPoint> points;

    // The objects' instance ids when recorded: the records are checked against
    // them before delivery.
    int32_t ids[4] = {};
};

// The script's view of a record from its current side: the other body and
// collider (their instance ids, 0 for none), the relative velocity as the
// side sees it, the impulse, and the contact points with this and the other
// collider's ids and the normal turned to the side.
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderId;
    int32_t otherColliderId;
    float separation;
};
struct ScriptCollision
{
    int32_t rigidbodyId;
    int32_t colliderId;
    Vector3f relativeVelocity;
    Vector3f impulse;
    std::vector<ScriptContactPoint> contacts;
};
ScriptCollision ConvertCollisionForScript(const Collision& record);
