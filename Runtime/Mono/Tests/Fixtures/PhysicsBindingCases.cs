// Cases of the 3D physics bindings: each answers "" when every check holds,
// else the first failed check; the messages are checked by the test.
using System;
using SorviEngine;

namespace GameCode
{
    public static class PhysicsBindingCases
    {
        static string Check(bool ok, string what) { return ok ? "" : what; }

        // Mass and solver iterations are clamped; a rotation of length 2 and
        // an inertia tensor with a zero axis are refused.
        public static string BodyValues()
        {
            Rigidbody body = new GameObject("Body").AddComponent<Rigidbody>();
            body.mass = 0f;
            float small = body.mass;
            body.mass = 2e9f;
            float large = body.mass;
            body.solverIterations = 0;
            int fewest = body.solverIterations;
            body.solverIterations = 1000;
            int most = body.solverIterations;
            Quaternion before = body.rotation;
            body.rotation = new Quaternion(0f, 0f, 0f, 2f);
            Quaternion after = body.rotation;
            body.inertiaTensor = new Vector3(2f, 3f, 4f);
            body.inertiaTensor = new Vector3(1f, 0f, 1f);
            Vector3 tensor = body.inertiaTensor;
            body.sleepVelocity = 5f;
            return Check(small == 1e-7f, "mass 0 read " + small)
                 + Check(large == 1e9f, "mass 2e9 read " + large)
                 + Check(fewest == 1 && most == 255, "iterations " + fewest + " " + most)
                 + Check(after.w == before.w && after.x == before.x, "rotation changed to w " + after.w)
                 + Check(tensor.x == 2f && tensor.y == 3f && tensor.z == 4f, "tensor " + tensor.y)
                 + Check(body.sleepVelocity == 0f, "sleepVelocity");
        }

        // The combine modes cross with 1 and 2 exchanged; a collider's own
        // material is one copy named after the shared one.
        public static string Materials()
        {
            PhysicMaterial shared = new PhysicMaterial("M");
            shared.frictionCombine = (PhysicMaterialCombine)1;
            int readOne = (int)shared.frictionCombine;
            shared.frictionCombine = (PhysicMaterialCombine)7;
            int readSeven = (int)shared.frictionCombine;
            shared.dynamicFriction = -1f;
            shared.bounciness = 1.5f;
            BoxCollider box = new GameObject("Box").AddComponent<BoxCollider>();
            box.sharedMaterial = shared;
            PhysicMaterial first = box.material;
            PhysicMaterial second = box.material;
            SphereCollider bare = new GameObject("Bare").AddComponent<SphereCollider>();
            PhysicMaterial fallback = bare.material;
            return Check(readOne == 1 && readSeven == 0, "combine " + readOne + " " + readSeven)
                 + Check(shared.dynamicFriction == 0f, "dynamicFriction " + shared.dynamicFriction)
                 + Check(shared.bounciness == 1f, "bounciness " + shared.bounciness)
                 + Check(first == second && first != shared && first.name == "M (Instance)", "instance " + first.name)
                 + Check(box.sharedMaterial == first, "sharedMaterial after material")
                 + Check(fallback != null && fallback.name == "Default (Instance)", "fallback");
        }

        // A step offset above the height becomes the height.
        public static string ControllerStepOffset()
        {
            CharacterController controller = new GameObject("Walker").AddComponent<CharacterController>();
            controller.height = 2f;
            controller.stepOffset = 3f;
            return Check(controller.stepOffset == 2f, "stepOffset " + controller.stepOffset);
        }

        // A destroyed body raises the null-reference exception, except for a
        // sweep whose direction is too short to run.
        public static string DestroyedBody()
        {
            GameObject owner = new GameObject("Gone");
            Rigidbody body = owner.AddComponent<Rigidbody>();
            SorviEngine.Object.DestroyImmediate(owner);
            RaycastHit hit;
            if (body.SweepTest(new Vector3(0f, 0f, 0f), out hit))
                return "short sweep hit";
            try { body.mass = 1f; }
            catch (NullReferenceException) { return ""; }
            return "no exception";
        }

        // The cloth's bounds and its integer and float-flag forms.
        public static string ClothValues()
        {
            Cloth cloth = new GameObject("Sheet").AddComponent<Cloth>();
            cloth.bendingStiffness = 2f;
            float bending = cloth.bendingStiffness;
            cloth.solverFrequency = 0;
            int lowest = cloth.solverFrequency;
            cloth.solverFrequency = 300;
            int high = cloth.solverFrequency;
            cloth.useContinuousCollision = 0.5f;
            return Check(bending == 1f, "bending " + bending)
                 + Check(lowest == 1 && high == 300, "frequency " + lowest + " " + high)
                 + Check(cloth.useContinuousCollision == 1f, "continuous " + cloth.useContinuousCollision)
                 + Check(!cloth.selfCollision, "selfCollision");
        }

        // A null collider array raises before the cloth is looked at.
        public static string ClothNullColliders()
        {
            GameObject owner = new GameObject("Torn");
            Cloth cloth = owner.AddComponent<Cloth>();
            SorviEngine.Object.DestroyImmediate(owner);
            try { cloth.capsuleColliders = null; }
            catch (NullReferenceException e) { return Check(e.Message == "capsuleColliders array is null", "message " + e.Message); }
            return "no exception";
        }

        // A wheel on a body: the steer angle reaches its vehicle clamped to
        // 360 degrees; in the air it touches nothing.
        public static string WheelSteering()
        {
            GameObject car = new GameObject("Car");
            car.AddComponent<Rigidbody>();
            WheelCollider wheel = car.AddComponent<WheelCollider>();
            wheel.steerAngle = 400f;
            WheelGroundHit hit;
            return Check(Math.Abs(wheel.steerAngle - 360f) < 1e-3f, "steerAngle " + wheel.steerAngle)
                 + Check(!wheel.GetGroundHit(out hit), "ground hit in the air");
        }
    }
}
