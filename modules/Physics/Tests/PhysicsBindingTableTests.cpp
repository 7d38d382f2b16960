// The module's one table: every name in registration order, class by class
// as the script API lists them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "modules/Physics/PhysicsServiceInterface.h"

namespace
{
// One run of names that share a class prefix. A class may have more than one run: Physics appears
// twice in the table below, because its queries and its settings are registered apart, with
// RaycastHit and ContactPoint between them.
struct ClassMembers
{
    // The script class without its namespace, which ExpectedNames puts in front.
    const char* className;
    // The literals of one entry are joined by the compiler with nothing in between, so each piece
    // but the last has to end with a space. Without it, the last name of one piece and the first
    // of the next would merge into a single wrong name, and the total would drop by one.
    const char* members; // separated by spaces
};

// Builds the full list the module is expected to register, by joining the namespace, the class and
// each member in the order written. The table is kept apart from the module's own list on purpose
// of comparison: reading the names from there would make the test agree with itself.
std::vector<std::string> ExpectedNames()
{
    // Order matters here, both between the entries and within each one, because the test compares
    // position by position. The first Physics run holds 24 names, RaycastHit and ContactPoint one
    // each, and the second Physics run 26, so the Rigidbody names start at index 52. Their 70
    // names end at index 121, and ConstantForce follows with 8 more. A new binding has to be added
    // at the place where the module registers it, not at the end of its class by habit.
    static const ClassMembers kClasses[] = {
        {"Physics", "INTERNAL_CALL_Internal_Raycast INTERNAL_CALL_Internal_RaycastTest "
                    "INTERNAL_CALL_RaycastAll INTERNAL_CALL_RaycastNonAlloc "
                    "INTERNAL_CALL_Internal_CapsuleCast INTERNAL_CALL_CapsuleCastAll "
                    "INTERNAL_CALL_CapsuleCastNonAlloc INTERNAL_CALL_Internal_BoxCast "
                    "INTERNAL_CALL_BoxCastAll INTERNAL_CALL_BoxCastNonAlloc INTERNAL_CALL_OverlapSphere "
                    "INTERNAL_CALL_OverlapSphereNonAlloc INTERNAL_CALL_OverlapCapsule "
                    "INTERNAL_CALL_OverlapCapsuleNonAlloc INTERNAL_CALL_OverlapBox "
                    "INTERNAL_CALL_OverlapBoxNonAlloc INTERNAL_CALL_CheckSphere INTERNAL_CALL_CheckCapsule "
                    "INTERNAL_CALL_CheckBox INTERNAL_CALL_ComputePenetration INTERNAL_CALL_ClosestPoint "
                    "IgnoreCollision IgnoreLayerCollision GetIgnoreLayerCollision"},
        {"RaycastHit", "INTERNAL_CALL_CalculateRaycastTexCoord"},
        {"ContactPoint", "ColliderFromInstanceId"},
        {"Physics", "INTERNAL_get_gravity INTERNAL_set_gravity get_defaultContactOffset "
                    "set_defaultContactOffset get_bounceThreshold set_bounceThreshold "
                    "get_defaultSolverIterations set_defaultSolverIterations "
                    "get_defaultSolverVelocityIterations set_defaultSolverVelocityIterations "
                    "get_sleepThreshold set_sleepThreshold get_queriesHitTriggers set_queriesHitTriggers "
                    "get_queriesHitBackfaces set_queriesHitBackfaces get_minPenetrationForPenalty "
                    "set_minPenetrationForPenalty get_penetrationPenaltyForce set_penetrationPenaltyForce "
                    "get_maxAngularVelocity set_maxAngularVelocity get_sleepVelocity set_sleepVelocity "
                    "get_sleepAngularVelocity set_sleepAngularVelocity"},
        {"Rigidbody", "INTERNAL_get_velocity INTERNAL_set_velocity INTERNAL_get_angularVelocity "
                      "INTERNAL_set_angularVelocity get_drag set_drag get_angularDrag set_angularDrag get_mass "
                      "set_mass INTERNAL_CALL_SetDensity get_useGravity set_useGravity "
                      "get_maxDepenetrationVelocity set_maxDepenetrationVelocity get_isKinematic "
                      "set_isKinematic get_freezeRotation set_freezeRotation get_constraints set_constraints "
                      "get_collisionDetectionMode set_collisionDetectionMode INTERNAL_CALL_AddForce "
                      "INTERNAL_CALL_AddRelativeForce INTERNAL_CALL_AddTorque INTERNAL_CALL_AddRelativeTorque "
                      "INTERNAL_CALL_AddForceAtPosition INTERNAL_CALL_AddExplosionForce "
                      "INTERNAL_CALL_ClosestPointOnBounds INTERNAL_CALL_GetRelativePointVelocity "
                      "INTERNAL_CALL_GetPointVelocity INTERNAL_get_centerOfMass INTERNAL_set_centerOfMass "
                      "INTERNAL_get_worldCenterOfMass INTERNAL_get_inertiaTensorRotation "
                      "INTERNAL_set_inertiaTensorRotation INTERNAL_get_inertiaTensor INTERNAL_set_inertiaTensor "
                      "get_detectCollisions set_detectCollisions get_useConeFriction set_useConeFriction "
                      "INTERNAL_get_position INTERNAL_set_position INTERNAL_get_rotation INTERNAL_set_rotation "
                      "INTERNAL_CALL_MovePosition INTERNAL_CALL_MoveRotation get_interpolation "
                      "set_interpolation INTERNAL_CALL_Sleep INTERNAL_CALL_IsSleeping INTERNAL_CALL_WakeUp "
                      "INTERNAL_CALL_ResetCenterOfMass INTERNAL_CALL_ResetInertiaTensor get_solverIterations "
                      "set_solverIterations get_solverVelocityIterations set_solverVelocityIterations "
                      "get_sleepVelocity set_sleepVelocity get_sleepAngularVelocity set_sleepAngularVelocity "
                      "get_sleepThreshold set_sleepThreshold get_maxAngularVelocity set_maxAngularVelocity "
                      "INTERNAL_CALL_SweepTest INTERNAL_CALL_SweepTestAll"},
        {"ConstantForce", "INTERNAL_get_force INTERNAL_set_force INTERNAL_get_relativeForce "
                          "INTERNAL_set_relativeForce INTERNAL_get_torque INTERNAL_set_torque "
                          "INTERNAL_get_relativeTorque INTERNAL_set_relativeTorque"},
        {"Collider", "get_enabled set_enabled get_attachedRigidbody get_isTrigger set_isTrigger "
                     "get_contactOffset set_contactOffset get_sharedMaterial set_sharedMaterial set_material "
                     "get_material INTERNAL_get_bounds INTERNAL_CALL_ClosestPointOnBounds "
                     "INTERNAL_CALL_ClosestPoint INTERNAL_CALL_Internal_Raycast"},
        {"BoxCollider", "INTERNAL_get_center INTERNAL_set_center INTERNAL_get_size INTERNAL_set_size"},
        {"SphereCollider", "INTERNAL_get_center INTERNAL_set_center get_radius set_radius"},
        {"MeshCollider", "get_sharedMesh set_sharedMesh get_convex set_convex get_inflateMesh set_inflateMesh "
                         "get_skinWidth set_skinWidth"},
        {"CapsuleCollider", "INTERNAL_get_center INTERNAL_set_center get_radius set_radius get_height set_height "
                            "get_direction set_direction"},
        {"PhysicMaterial", "Internal_CreateDynamicsMaterial get_dynamicFriction set_dynamicFriction "
                           "get_staticFriction set_staticFriction get_bounciness set_bounciness get_frictionCombine "
                           "set_frictionCombine get_bounceCombine set_bounceCombine get_dynamicFriction2 "
                           "set_dynamicFriction2 get_staticFriction2 set_staticFriction2"},
        {"CharacterController",
         "INTERNAL_CALL_Move INTERNAL_CALL_SimpleMove get_isGrounded INTERNAL_get_velocity "
         "get_collisionFlags get_radius set_radius get_height set_height INTERNAL_get_center "
         "INTERNAL_set_center get_slopeLimit set_slopeLimit get_stepOffset set_stepOffset "
         "get_skinWidth set_skinWidth get_minMoveDistance set_minMoveDistance get_detectCollisions "
         "set_detectCollisions get_enableOverlapRecovery set_enableOverlapRecovery"},
        {"Joint", "get_connectedBody set_connectedBody INTERNAL_get_axis INTERNAL_set_axis "
                  "INTERNAL_get_anchor INTERNAL_set_anchor INTERNAL_get_connectedAnchor "
                  "INTERNAL_set_connectedAnchor get_autoConfigureConnectedAnchor "
                  "set_autoConfigureConnectedAnchor get_breakForce set_breakForce get_breakTorque "
                  "set_breakTorque get_enableCollision set_enableCollision get_enablePreprocessing "
                  "set_enablePreprocessing INTERNAL_get_currentForce INTERNAL_get_currentTorque"},
        {"HingeJoint", "INTERNAL_get_motor INTERNAL_set_motor INTERNAL_get_limits INTERNAL_set_limits "
                       "INTERNAL_get_spring INTERNAL_set_spring get_useMotor set_useMotor get_useLimits "
                       "set_useLimits get_useSpring set_useSpring get_velocity get_angle"},
        {"SpringJoint", "get_spring set_spring get_damper set_damper get_minDistance set_minDistance "
                        "get_maxDistance set_maxDistance get_tolerance set_tolerance"},
        {"CharacterJoint", "INTERNAL_get_swingAxis INTERNAL_set_swingAxis INTERNAL_get_twistLimitSpring "
                           "INTERNAL_set_twistLimitSpring INTERNAL_get_swingLimitSpring "
                           "INTERNAL_set_swingLimitSpring INTERNAL_get_lowTwistLimit INTERNAL_set_lowTwistLimit "
                           "INTERNAL_get_highTwistLimit INTERNAL_set_highTwistLimit INTERNAL_get_swing1Limit "
                           "INTERNAL_set_swing1Limit INTERNAL_get_swing2Limit INTERNAL_set_swing2Limit "
                           "get_enableProjection set_enableProjection get_projectionDistance set_projectionDistance "
                           "get_projectionAngle set_projectionAngle"},
        {"ConfigurableJoint", "INTERNAL_get_secondaryAxis INTERNAL_set_secondaryAxis get_xMotion set_xMotion "
                              "get_yMotion set_yMotion get_zMotion set_zMotion get_angularXMotion set_angularXMotion "
                              "get_angularYMotion set_angularYMotion get_angularZMotion set_angularZMotion "
                              "INTERNAL_get_linearLimitSpring INTERNAL_set_linearLimitSpring "
                              "INTERNAL_get_angularXLimitSpring INTERNAL_set_angularXLimitSpring "
                              "INTERNAL_get_angularYZLimitSpring INTERNAL_set_angularYZLimitSpring "
                              "INTERNAL_get_linearLimit INTERNAL_set_linearLimit INTERNAL_get_lowAngularXLimit "
                              "INTERNAL_set_lowAngularXLimit INTERNAL_get_highAngularXLimit "
                              "INTERNAL_set_highAngularXLimit INTERNAL_get_angularYLimit INTERNAL_set_angularYLimit "
                              "INTERNAL_get_angularZLimit INTERNAL_set_angularZLimit INTERNAL_get_targetPosition "
                              "INTERNAL_set_targetPosition INTERNAL_get_targetVelocity INTERNAL_set_targetVelocity "
                              "INTERNAL_get_xDrive INTERNAL_set_xDrive INTERNAL_get_yDrive INTERNAL_set_yDrive "
                              "INTERNAL_get_zDrive INTERNAL_set_zDrive INTERNAL_get_targetRotation "
                              "INTERNAL_set_targetRotation INTERNAL_get_targetAngularVelocity "
                              "INTERNAL_set_targetAngularVelocity get_rotationDriveMode set_rotationDriveMode "
                              "INTERNAL_get_angularXDrive INTERNAL_set_angularXDrive INTERNAL_get_angularYZDrive "
                              "INTERNAL_set_angularYZDrive INTERNAL_get_slerpDrive INTERNAL_set_slerpDrive "
                              "get_projectionMode set_projectionMode get_projectionDistance set_projectionDistance "
                              "get_projectionAngle set_projectionAngle get_configuredInWorldSpace "
                              "set_configuredInWorldSpace get_swapBodies set_swapBodies"},
    };
    // Filled strictly from front to back and never sorted, so that an index here means the same as
    // an index in the registered list.
    std::vector<std::string> names;
    // Entries are taken as they stand. The two Physics runs are not merged, which keeps the 26
    // settings behind ContactPoint rather than next to the queries.
    for (const ClassMembers& entry : kClasses)
    {
        // A fresh stream for each entry, so the end-of-input state left by the previous one does
        // not stop the reading.
        std::istringstream members(entry.members);
        // Extraction skips white space and fails at the end of the text, which ends the loop.
        // Spaces at the end or doubled between names therefore add no empty member.
        for (std::string member; members >> member;)
            names.push_back(std::string("SorviEngine.") + entry.className + "::" + member);
    }
    // The first element is SorviEngine.Physics::INTERNAL_CALL_Internal_Raycast and the last is
    // SorviEngine.ConfigurableJoint::set_swapBodies.
    return names;
}

// Guards names and order together. Each binding file makes its functions from a shared list, so a
// name that is lost, doubled, misspelled or moved in what the module registers shows up here as a
// difference. The test looks at names only: it does not call the functions or check which function
// stands behind a name.
TEST(PhysicsBindingTableTest, RegistersEveryNameInTheScriptApisOrder)
{
    // Copied into strings so that the comparison below is by text. Comparing the raw pointers
    // would compare addresses instead.
    std::vector<std::string> registered;
    // The list carries no length; a null pointer marks its end. The loop depends on that
    // terminator, and an empty list would simply leave the vector empty and fail the comparison.
    for (const char* const* name = GetPhysicsBindingNames(); *name != nullptr; ++name)
        registered.push_back(*name);
    // Built once and kept, since both the size check and the comparison use it.
    const std::vector<std::string> expected = ExpectedNames();
    // Checks the table in this test before the module is judged by it. A space forgotten between
    // two literals would give 332, and the fatal check stops there with a plain number instead of
    // a long list of shifted names. When bindings are added or removed, this number has to change
    // along with the table: a new property with a getter and a setter makes it 335.
    ASSERT_EQ(expected.size(), 333u);
    // Compares length and each position. One name missing from the middle shifts all those after
    // it, so the first difference is the one to look at.
    EXPECT_EQ(registered, expected);
}
} // namespace
