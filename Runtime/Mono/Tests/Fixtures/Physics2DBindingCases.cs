// Cases of the 2D physics bindings: each answers "" when every check holds,
// else the first failed check; the messages are checked by the test.
using SorviEngine;

namespace GameCode
{
    public static class Physics2DBindingCases
    {
        static string Check(bool ok, string what) { return ok ? "" : what; }

        // The settings clamp as the solver needs; layers past 31 are refused.
        public static string Settings()
        {
            Physics2D.velocityIterations = 0;
            Physics2D.minPenetrationForPenalty = 5f;
            Physics2D.contactArrowScale = 0f;
            Physics2D.IgnoreLayerCollision(32, 0, true);
            Physics2D.IgnoreLayerCollision(3, 4, true);
            return Check(Physics2D.velocityIterations == 1, "velocityIterations " + Physics2D.velocityIterations)
                 + Check(Physics2D.minPenetrationForPenalty == 1f, "minPenetrationForPenalty " + Physics2D.minPenetrationForPenalty)
                 + Check(Physics2D.contactArrowScale == 0.1f, "contactArrowScale " + Physics2D.contactArrowScale)
                 + Check(Physics2D.GetIgnoreLayerCollision(4, 3), "layer 4 against 3")
                 + Check((Physics2D.GetLayerCollisionMask(3) & (1 << 4)) == 0, "mask of layer 3");
        }

        static Vector2 V(float x, float y) { return new Vector2 { x = x, y = y }; }

        static BoxCollider2D Box(string name, float x, float y)
        {
            GameObject g = new GameObject(name);
            g.transform.position = new Vector3 { x = x, y = y, z = 0f };
            return g.AddComponent<BoxCollider2D>();
        }

        // Five boxes in a row on the ray: three slots take the three nearest,
        // a longer array is written only as far as the hits go.
        public static string Queries()
        {
            for (int i = 0; i < 5; ++i)
                Box("Box" + i, 2f * i, 0f);
            RaycastHit2D[] three = new RaycastHit2D[3];
            int fewer = Physics2D.RaycastNonAlloc(V(-2f, 0f), V(1f, 0f), three);
            RaycastHit2D[] eight = new RaycastHit2D[8];
            int all = Physics2D.RaycastNonAlloc(V(-2f, 0f), V(1f, 0f), eight);
            RaycastHit2D first = Physics2D.Raycast(V(-2f, 0f), V(1f, 0f));
            RaycastHit2D[] none = Physics2D.RaycastAll(V(-2f, 5f), V(1f, 0f));
            Collider2D[] overlaps = { null, null, null };
            int overlapped = Physics2D.OverlapCircleNonAlloc(V(0f, 0f), 0.1f, overlaps);
            return Check(fewer == 3, "three slots took " + fewer)
                 + Check(three[0].collider != null && three[2].collider != null && three[2].collider.name == "Box2", "three slots held " + (three[2].collider != null ? three[2].collider.name : "null"))
                 + Check(all == 5 && eight[4].collider != null && eight[5].collider == null && eight[7].collider == null, "eight slots " + all)
                 + Check(first && first.collider.name == "Box0" && System.Math.Abs(first.point.x + 0.5f) < 1e-4f, "first hit")
                 + Check(eight[1].centroid.x == eight[1].point.x && System.Math.Abs(eight[1].point.x - 1.5f) < 1e-4f && eight[1].point.y == 0f
                         && System.Math.Abs(eight[1].normal.x + 1f) < 1e-5f && System.Math.Abs(eight[1].normal.y) < 1e-5f && System.Math.Abs(eight[1].distance - 3.5f) < 1e-4f
                         && System.Math.Abs(eight[1].fraction - 3.5f) < 1e-2f && eight[1].collider.name == "Box1",
                         "second hit " + eight[1].point.x + " " + eight[1].normal.x + " " + eight[1].distance + " " + eight[1].fraction)
                 + Check(none != null && none.Length == 0, "empty result")
                 + Check(overlapped == 1 && overlaps[0].name == "Box0" && overlaps[1] == null, "overlap " + overlapped);
        }

        // Contact queries check the collider before the array; an empty array answers 0.
        public static string Contacts()
        {
            string missing = "";
            try { Physics2D.GetContacts((Collider2D)null, new ContactFilter2D().NoFilter(), (ContactPoint2D[])null); }
            catch (System.ArgumentNullException e) { missing = e.ParamName; }
            BoxCollider2D box = Box("Alone", 0f, 0f);
            int empty = Physics2D.GetContacts(box, new ContactPoint2D[0]);
            return Check(missing == "collider", "raised for " + missing)
                 + Check(empty == 0, "empty array " + empty)
                 + Check(!Physics2D.IsTouching(box, box), "touching itself");
        }

        // Paths that do not exist raise; primitives need three sides.
        public static string Paths()
        {
            PolygonCollider2D polygon = new GameObject("Polygon").AddComponent<PolygonCollider2D>();
            polygon.pathCount = 1;
            polygon.SetPath(0, new Vector2[] { V(0f, 0f), V(1f, 0f), V(0f, 1f) });
            string below = "", past = "";
            try { polygon.GetPath(-1); } catch (System.ArgumentException e) { below = e.Message; }
            try { polygon.GetPath(1); } catch (System.ArgumentException e) { past = e.Message; }
            polygon.CreatePrimitive(2);
            EdgeCollider2D edge = new GameObject("Edge").AddComponent<EdgeCollider2D>();
            edge.points = new Vector2[] { V(0f, 0f), V(2f, 0f), V(4f, 0f) };
            return Check(below == "Path -1 does not exist.", "below: " + below)
                 + Check(past == "Path 1 does not exist.", "past: " + past)
                 + Check(polygon.GetTotalPointCount() == 3 && polygon.GetPath(0).Length == 3, "path kept")
                 + Check(edge.pointCount == 3 && edge.edgeCount == 2 && edge.points[2].x == 4f, "edge points");
        }

        // A static body refuses velocity; the body and collider values clamp.
        public static string Bodies()
        {
            GameObject g = new GameObject("Static");
            Rigidbody2D body = g.AddComponent<Rigidbody2D>();
            body.bodyType = RigidbodyType2D.Static;
            body.velocity = V(3f, 4f);
            Vector2 velocity = body.velocity;
            Rigidbody2D moving = new GameObject("Moving").AddComponent<Rigidbody2D>();
            moving.mass = 0f;
            moving.freezeRotation = true;
            moving.drag = -1f;
            CircleCollider2D circle = moving.gameObject.AddComponent<CircleCollider2D>();
            circle.radius = 0f;
            return Check(velocity.x == 0f && velocity.y == 0f, "static velocity " + velocity.x)
                 + Check(moving.mass == 0.0001f, "mass " + moving.mass)
                 + Check(((int)moving.constraints & 4) == 4 && moving.fixedAngle, "constraints " + moving.constraints)
                 + Check(moving.drag == 0f, "drag " + moving.drag)
                 + Check(circle.radius == 0.0001f, "radius " + circle.radius)
                 + Check(circle.attachedRigidbody == moving, "attached body");
        }

        // Joints, effectors, materials and constant forces store clamped values.
        public static string Components()
        {
            GameObject g = new GameObject("Joints");
            g.AddComponent<Rigidbody2D>();
            SpringJoint2D spring = g.AddComponent<SpringJoint2D>();
            spring.breakForce = -1f;
            spring.distance = 0f;
            HingeJoint2D hinge = g.AddComponent<HingeJoint2D>();
            JointMotor2D motor = hinge.motor;
            motor.motorSpeed = 2e6f;
            hinge.motor = motor;
            Vector2 reaction = hinge.GetReactionForce(0f);
            TargetJoint2D target = g.AddComponent<TargetJoint2D>();
            target.dampingRatio = 3f;
            AreaEffector2D area = new GameObject("Area").AddComponent<AreaEffector2D>();
            area.forceAngle = 400f;
            PlatformEffector2D platform = new GameObject("Platform").AddComponent<PlatformEffector2D>();
            platform.surfaceArc = 400f;
            platform.sideArc = -5f;
            PhysicsMaterial2D material = new PhysicsMaterial2D("Bouncy");
            material.friction = -2f;
            material.bounciness = 0.5f;
            ConstantForce2D push = g.AddComponent<ConstantForce2D>();
            push.force = V(1f, 2f);
            push.torque = 3f;
            return Check(spring.breakForce == 0f, "break force " + spring.breakForce)
                 + Check(spring.distance == 0.005f, "distance " + spring.distance)
                 + Check(hinge.motor.motorSpeed == 1000000f, "motor speed " + hinge.motor.motorSpeed)
                 + Check(reaction.x == 0f && reaction.y == 0f, "reaction")
                 + Check(target.dampingRatio == 1f, "damping " + target.dampingRatio)
                 + Check(area.forceAngle == 359.9999f, "force angle " + area.forceAngle)
                 + Check(platform.surfaceArc == 360f && platform.sideArc == 0f, "arcs")
                 + Check(material.name == "Bouncy" && material.friction == 0f && material.bounciness == 0.5f, "material " + material.friction)
                 + Check(push.force.y == 2f && push.torque == 3f, "constant force");
        }
    }
}
