// The module's one table: every name in registration order, class by class
// as the script API lists them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "modules/Physics2D/Physics2DBindings.h"

namespace
{
// One row of the expected table: a class and its members in registration order. Both fields point
// at string literals, so a row owns nothing and needs no cleanup.
struct ClassMembers
{
    // The bare class name; the SorviEngine. prefix is added when the full name is built, so it
    // must not be written here.
    const char* className;
    // Order counts, since the test compares by position. Any run of whitespace separates two
    // names, so extra spaces do no harm, but a missing one joins two names into one.
    const char* members; // separated by spaces
};

// Expands the compact rows into full names of the form SorviEngine.Class::member, in the order the
// rows and their members are written. For example, the CircleCollider2D row holds "get_radius
// set_radius" and yields SorviEngine.CircleCollider2D::get_radius followed by
// SorviEngine.CircleCollider2D::set_radius. The list is written out by hand and not derived from
// the .def file, so a name dropped or moved there shows up as a difference instead of changing
// both sides at once.
std::vector<std::string> ExpectedNames()
{
    // The 28 rows fix the order of the classes as well as that of the members: Physics2D holds the
    // first 101 names (indices 0 to 100), Rigidbody2D the next 67 (101 to 167), and Collider2D
    // starts at 168. A name inserted early therefore shifts every later index. Long member lists
    // are split into adjacent literals, which the language joins with nothing in between, so each
    // piece that is continued must end in a space. The same member may stand in several rows, as
    // IsTouching does, because the class name keeps the full names apart.
    static const ClassMembers kClasses[] = {
        {"Physics2D",
         "INTERNAL_CALL_Internal_Linecast INTERNAL_CALL_Internal_LinecastAll "
         "INTERNAL_CALL_Internal_LinecastNonAlloc INTERNAL_CALL_Internal_Raycast "
         "INTERNAL_CALL_Internal_RaycastAll INTERNAL_CALL_Internal_RaycastNonAlloc "
         "INTERNAL_CALL_Internal_CircleCast INTERNAL_CALL_Internal_CircleCastAll "
         "INTERNAL_CALL_Internal_CircleCastNonAlloc INTERNAL_CALL_Internal_BoxCast "
         "INTERNAL_CALL_Internal_BoxCastAll INTERNAL_CALL_Internal_BoxCastNonAlloc "
         "INTERNAL_CALL_Internal_CapsuleCast INTERNAL_CALL_Internal_CapsuleCastAll "
         "INTERNAL_CALL_Internal_CapsuleCastNonAlloc INTERNAL_CALL_Internal_GetRayIntersection "
         "INTERNAL_CALL_GetRayIntersectionAll INTERNAL_CALL_GetRayIntersectionNonAlloc "
         "INTERNAL_CALL_Internal_OverlapPoint INTERNAL_CALL_Internal_OverlapPointAll "
         "INTERNAL_CALL_Internal_OverlapPointNonAlloc INTERNAL_CALL_Internal_OverlapCircle "
         "INTERNAL_CALL_Internal_OverlapCircleAll INTERNAL_CALL_Internal_OverlapCircleNonAlloc "
         "INTERNAL_CALL_Internal_OverlapBox INTERNAL_CALL_Internal_OverlapBoxAll "
         "INTERNAL_CALL_Internal_OverlapBoxNonAlloc INTERNAL_CALL_Internal_OverlapArea "
         "INTERNAL_CALL_Internal_OverlapAreaAll INTERNAL_CALL_Internal_OverlapAreaNonAlloc "
         "INTERNAL_CALL_Internal_OverlapCapsule INTERNAL_CALL_Internal_OverlapCapsuleAll "
         "INTERNAL_CALL_Internal_OverlapCapsuleNonAlloc INTERNAL_CALL_GetColliderContacts "
         "INTERNAL_CALL_GetRigidbodyContacts INTERNAL_CALL_GetColliderContactsCollidersOnly "
         "INTERNAL_CALL_GetRigidbodyContactsCollidersOnly IsTouching INTERNAL_CALL_Internal_IsTouching "
         "INTERNAL_CALL_IsTouching IsTouchingLayers IgnoreCollision GetIgnoreCollision "
         "IgnoreLayerCollision GetIgnoreLayerCollision SetLayerCollisionMask GetLayerCollisionMask "
         "GetRigidbodyFromInstanceID GetColliderFromInstanceID get_velocityIterations "
         "set_velocityIterations get_positionIterations set_positionIterations INTERNAL_get_gravity "
         "INTERNAL_set_gravity get_queriesHitTriggers set_queriesHitTriggers get_queriesStartInColliders "
         "set_queriesStartInColliders get_changeStopsCallbacks set_changeStopsCallbacks "
         "get_velocityThreshold set_velocityThreshold get_maxLinearCorrection set_maxLinearCorrection "
         "get_maxAngularCorrection set_maxAngularCorrection get_maxTranslationSpeed "
         "set_maxTranslationSpeed get_maxRotationSpeed set_maxRotationSpeed get_baumgarteScale "
         "set_baumgarteScale get_baumgarteTOIScale set_baumgarteTOIScale get_timeToSleep set_timeToSleep "
         "get_linearSleepTolerance set_linearSleepTolerance get_angularSleepTolerance "
         "set_angularSleepTolerance get_minPenetrationForPenalty set_minPenetrationForPenalty "
         "get_alwaysShowColliders set_alwaysShowColliders get_showColliderSleep set_showColliderSleep "
         "get_showColliderContacts set_showColliderContacts get_showColliderAABB set_showColliderAABB "
         "get_contactArrowScale set_contactArrowScale INTERNAL_get_colliderAwakeColor "
         "INTERNAL_set_colliderAwakeColor INTERNAL_get_colliderAsleepColor "
         "INTERNAL_set_colliderAsleepColor INTERNAL_get_colliderContactColor "
         "INTERNAL_set_colliderContactColor INTERNAL_get_colliderAABBColor INTERNAL_set_colliderAABBColor"},
        {"Rigidbody2D",
         "INTERNAL_get_position INTERNAL_set_position get_rotation set_rotation INTERNAL_CALL_MovePosition "
         "INTERNAL_CALL_MoveRotation INTERNAL_get_velocity INTERNAL_set_velocity get_angularVelocity "
         "set_angularVelocity get_useAutoMass set_useAutoMass get_mass set_mass get_sharedMaterial "
         "set_sharedMaterial INTERNAL_get_centerOfMass INTERNAL_set_centerOfMass "
         "INTERNAL_get_worldCenterOfMass get_inertia set_inertia get_drag set_drag get_angularDrag "
         "set_angularDrag get_gravityScale set_gravityScale get_bodyType set_bodyType SetDragBehaviour "
         "get_useFullKinematicContacts set_useFullKinematicContacts get_fixedAngle set_fixedAngle "
         "get_freezeRotation set_freezeRotation get_constraints set_constraints IsSleeping IsAwake Sleep "
         "WakeUp get_simulated set_simulated get_interpolation set_interpolation get_sleepMode "
         "set_sleepMode get_collisionDetectionMode set_collisionDetectionMode IsTouching "
         "INTERNAL_CALL_Internal_IsTouching INTERNAL_CALL_IsTouching IsTouchingLayers "
         "INTERNAL_CALL_OverlapPoint INTERNAL_CALL_Cast INTERNAL_CALL_Internal_Cast INTERNAL_CALL_AddForce "
         "INTERNAL_CALL_AddRelativeForce INTERNAL_CALL_AddForceAtPosition AddTorque "
         "INTERNAL_CALL_Internal_GetPoint INTERNAL_CALL_Internal_GetRelativePoint "
         "INTERNAL_CALL_Internal_GetVector INTERNAL_CALL_Internal_GetRelativeVector "
         "INTERNAL_CALL_Internal_GetPointVelocity INTERNAL_CALL_Internal_GetRelativePointVelocity"},
        {"Collider2D", "get_density set_density get_isTrigger set_isTrigger get_usedByEffector set_usedByEffector "
                       "get_usedByComposite set_usedByComposite get_composite INTERNAL_get_offset INTERNAL_set_offset "
                       "get_attachedRigidbody get_shapeCount INTERNAL_get_bounds get_errorState get_compositeCapable "
                       "get_sharedMaterial set_sharedMaterial get_friction get_bounciness IsTouching "
                       "INTERNAL_CALL_Internal_IsTouching INTERNAL_CALL_IsTouching IsTouchingLayers "
                       "INTERNAL_CALL_OverlapPoint INTERNAL_CALL_Internal_Raycast INTERNAL_CALL_Internal_Cast"},
        {"CircleCollider2D", "get_radius set_radius"},
        {"BoxCollider2D", "INTERNAL_get_size INTERNAL_set_size get_autoTiling set_autoTiling"},
        {"EdgeCollider2D", "Reset get_edgeCount get_pointCount get_points set_points"},
        {"CapsuleCollider2D", "INTERNAL_get_size INTERNAL_set_size get_direction set_direction"},
        {"CompositeCollider2D",
         "get_geometryType set_geometryType get_generationType set_generationType get_vertexDistance "
         "set_vertexDistance INTERNAL_CALL_GenerateGeometry Internal_GetPathPointCount Internal_GetPath "
         "get_pathCount get_pointCount"},
        {"PolygonCollider2D", "get_points set_points GetPath SetPath get_pathCount set_pathCount GetTotalPointCount "
                              "INTERNAL_CALL_CreatePrimitive get_autoTiling set_autoTiling"},
        {"Joint2D", "get_connectedBody set_connectedBody get_enableCollision set_enableCollision get_breakForce "
                    "set_breakForce get_breakTorque set_breakTorque Internal_GetReactionForce "
                    "INTERNAL_CALL_GetReactionTorque"},
        {"AnchoredJoint2D",
         "INTERNAL_get_anchor INTERNAL_set_anchor INTERNAL_get_connectedAnchor "
         "INTERNAL_set_connectedAnchor get_autoConfigureConnectedAnchor set_autoConfigureConnectedAnchor"},
        {"SpringJoint2D",
         "get_autoConfigureDistance set_autoConfigureDistance get_distance set_distance get_dampingRatio "
         "set_dampingRatio get_frequency set_frequency"},
        {"DistanceJoint2D", "get_autoConfigureDistance set_autoConfigureDistance get_distance set_distance "
                            "get_maxDistanceOnly set_maxDistanceOnly"},
        {"FrictionJoint2D", "get_maxForce set_maxForce get_maxTorque set_maxTorque"},
        {"HingeJoint2D", "get_useMotor set_useMotor get_useLimits set_useLimits INTERNAL_get_motor INTERNAL_set_motor "
                         "INTERNAL_get_limits INTERNAL_set_limits get_limitState get_referenceAngle get_jointAngle "
                         "get_jointSpeed INTERNAL_CALL_GetMotorTorque"},
        {"RelativeJoint2D",
         "get_maxForce set_maxForce get_maxTorque set_maxTorque get_correctionScale set_correctionScale "
         "get_autoConfigureOffset set_autoConfigureOffset INTERNAL_get_linearOffset "
         "INTERNAL_set_linearOffset get_angularOffset set_angularOffset INTERNAL_get_target"},
        {"SliderJoint2D", "get_autoConfigureAngle set_autoConfigureAngle get_angle set_angle get_useMotor set_useMotor "
                          "get_useLimits set_useLimits INTERNAL_get_motor INTERNAL_set_motor INTERNAL_get_limits "
                          "INTERNAL_set_limits get_limitState get_referenceAngle get_jointTranslation get_jointSpeed "
                          "INTERNAL_CALL_GetMotorForce"},
        {"TargetJoint2D", "INTERNAL_get_anchor INTERNAL_set_anchor INTERNAL_get_target INTERNAL_set_target "
                          "get_autoConfigureTarget set_autoConfigureTarget get_maxForce set_maxForce get_dampingRatio "
                          "set_dampingRatio get_frequency set_frequency"},
        {"FixedJoint2D", "get_dampingRatio set_dampingRatio get_frequency set_frequency get_referenceAngle"},
        {"WheelJoint2D", "INTERNAL_get_suspension INTERNAL_set_suspension get_useMotor set_useMotor INTERNAL_get_motor "
                         "INTERNAL_set_motor get_jointTranslation get_jointSpeed INTERNAL_CALL_GetMotorTorque"},
        {"Effector2D", "get_useColliderMask set_useColliderMask get_colliderMask set_colliderMask get_requiresCollider "
                       "get_designedForTrigger get_designedForNonTrigger"},
        {"AreaEffector2D", "get_forceAngle set_forceAngle get_useGlobalAngle set_useGlobalAngle get_forceMagnitude "
                           "set_forceMagnitude get_forceVariation set_forceVariation get_drag set_drag get_angularDrag "
                           "set_angularDrag get_forceTarget set_forceTarget"},
        {"BuoyancyEffector2D",
         "get_surfaceLevel set_surfaceLevel get_density set_density get_linearDrag set_linearDrag "
         "get_angularDrag set_angularDrag get_flowAngle set_flowAngle get_flowMagnitude set_flowMagnitude "
         "get_flowVariation set_flowVariation"},
        {"PointEffector2D",
         "get_forceMagnitude set_forceMagnitude get_forceVariation set_forceVariation get_distanceScale "
         "set_distanceScale get_drag set_drag get_angularDrag set_angularDrag get_forceSource "
         "set_forceSource get_forceTarget set_forceTarget get_forceMode set_forceMode"},
        {"PlatformEffector2D",
         "get_useOneWay set_useOneWay get_useOneWayGrouping set_useOneWayGrouping get_useSideFriction "
         "set_useSideFriction get_useSideBounce set_useSideBounce get_surfaceArc set_surfaceArc "
         "get_sideArc set_sideArc get_rotationalOffset set_rotationalOffset"},
        {"SurfaceEffector2D", "get_speed set_speed get_speedVariation set_speedVariation get_forceScale set_forceScale "
                              "get_useContactForce set_useContactForce get_useFriction set_useFriction get_useBounce "
                              "set_useBounce"},
        {"PhysicsMaterial2D", "Internal_Create get_bounciness set_bounciness get_friction set_friction"},
        {"ConstantForce2D",
         "INTERNAL_get_force INTERNAL_set_force INTERNAL_get_relativeForce INTERNAL_set_relativeForce "
         "get_torque set_torque"},
    };
    // Filled strictly by appending, so an element's index is its expected place in the
    // registration order.
    std::vector<std::string> names;
    for (const ClassMembers& entry : kClasses)
    {
        // A fresh stream for each row starts at the beginning of that row's text, with no
        // end-of-input state left over from the row before.
        std::istringstream members(entry.members);
        // Extraction skips whitespace and fails once the text is used up, which ends the loop. An
        // empty member list would therefore add no names, and a trailing space adds no empty one.
        for (std::string member; members >> member;)
            names.push_back(std::string("SorviEngine.") + entry.className + "::" + member);
    }
    return names;
}

// Checks the registered names against the hand-written list in three steps: the total, the
// agreement of the two sizes, then each position. Comparing position by position catches two
// swapped names, which a comparison of sets would miss. When a binding is added, its name has to
// go into the matching row at the place where it is registered, and the total below has to be
// raised with it.
TEST(Physics2DBindingTableTest, RegistersEveryNameInTheScriptApisOrder)
{
    // The names are copied into strings so that the later comparison looks at their text;
    // comparing the raw const char pointers would compare addresses.
    std::vector<std::string> registered;
    // The names come as an array of C strings closed by a null pointer, with no separate count, so
    // the loop depends on that terminator to stop. An array holding nothing but the terminator
    // gives an empty vector, which then fails the size checks.
    for (const char* const* name = GetPhysics2DBindingNames(); *name != nullptr; ++name)
        registered.push_back(*name);
    // Built once and kept, since each call of ExpectedNames parses all the rows again.
    const std::vector<std::string> expected = ExpectedNames();
    // A literal total guards against a binding being removed from the table and from the expected
    // list together, which would leave the two equal. The rows above add up to it: 101 for
    // Physics2D, 67 for Rigidbody2D, 27 for Collider2D and 227 for the remaining classes make 422.
    // EXPECT lets the test go on, so a wrong total does not hide the result of the next check. The
    // u suffix keeps the comparison between unsigned values.
    EXPECT_EQ(registered.size(), 422u);
    // This one is an ASSERT because the loop below indexes both vectors with the same i. If
    // registered were shorter, say 421 names against 422 expected, the last step would read past
    // its end, so the test has to stop here.
    ASSERT_EQ(registered.size(), expected.size());
    // A mismatch does not end the loop, so every differing position is reported, with its index
    // appended to the message. When names have shifted, many lines fail at once; the lowest index
    // shows where the two orders first part. Index 101, for instance, is the first member of
    // Rigidbody2D, INTERNAL_get_position.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(registered[i], expected[i]) << i;
}
} // namespace
