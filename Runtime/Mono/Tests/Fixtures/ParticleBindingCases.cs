// Cases of the particle event and trigger bindings: each answers what it
// read, one line per check, for the test to compare.
using System;
using System.Collections.Generic;
using SorviEngine;

namespace GameCode
{
    public static class ParticleBindingCases
    {
        static string Raises(Action action)
        {
            try { action(); return "no exception"; }
            catch (NullReferenceException) { return "null reference"; }
        }

        // The exception's class and message.
        static string Message(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        public static string ModuleWithoutSystem()
        {
            ParticleSystem.MainModule main = new ParticleSystem.MainModule();
            ParticleSystem.CustomDataModule custom = new ParticleSystem.CustomDataModule();
            string o = "enabled " + main.enabled + "\n";
            o += Message(() => main.duration = 2f) + "\n";
            o += Message(() => { ParticleSystem.MinMaxCurve c = main.startLifetime; }) + "\n";
            o += Message(() => custom.SetMode((ParticleSystemCustomData)2, 1)) + "\n";
            o += Raises(() => custom.SetMode(ParticleSystemCustomData.Custom2, 1)) + "\n";
            return o;
        }

        public static string ModuleValues(ParticleSystem ps, Transform plane, ParticleSystem sub)
        {
            ParticleSystem.MainModule main = ps.main;
            main.startLifetimeMultiplier = 2f;
            ParticleSystem.MinMaxCurve life = main.startLifetime;
            string o = "lifetime " + life.mode + " " + life.constantMin + " " + life.constantMax + "\n";
            main.startSpeed = 4f;
            o += "speed " + main.startSpeedMultiplier + " " + main.startSpeed.constant + "\n";

            ParticleSystem.EmissionModule emission = ps.emission;
            ParticleSystem.Burst[] six = new ParticleSystem.Burst[6];
            for (int i = 0; i < 6; ++i)
                six[i] = new ParticleSystem.Burst(i, (short)(i + 1), (short)(i + 2));
            emission.SetBursts(six, -1);
            o += "bursts " + emission.burstCount;
            emission.SetBursts(six, 2);
            ParticleSystem.Burst[] three = new ParticleSystem.Burst[3];
            o += " " + emission.burstCount + " " + emission.GetBursts(three) + " " + three[1].time + " "
               + three[1].minCount + " " + three[1].maxCount + "\n";

            ParticleSystem.CollisionModule collision = ps.collision;
            collision.SetPlane(9, plane);
            o += "plane " + (collision.GetPlane(5) == plane) + " " + (collision.GetPlane(0) == null) + " "
               + (collision.GetPlane(100) == plane) + " " + collision.maxPlaneCount + "\n";

            ParticleSystem.SubEmittersModule subs = ps.subEmitters;
            for (int i = 0; i < 3; ++i)
                subs.AddSubEmitter(sub, i, 0);
            o += "subs " + subs.subEmittersCount + " " + Message(() => subs.RemoveSubEmitter(3)) + "\n";
            subs.RemoveSubEmitter(0);
            o += "removed " + subs.subEmittersCount + " " + subs.GetSubEmitterType(0) + "\n";
            o += Message(() => subs.AddSubEmitter(null, 0, 0)) + "\n";

            ParticleSystem.SizeBySpeedModule bySpeed = ps.sizeBySpeed;
            bySpeed.range = new Vector2 { x = 2f, y = 2f };
            o += "range " + bySpeed.range.x + " " + bySpeed.range.y + "\n";

            ParticleSystem.MainModule color = ps.main;
            color.startColor = new ParticleSystem.MinMaxGradient(new Color(1f, 0f, 0f, 1f), new Color(0f, 0f, 1f, 1f));
            ParticleSystem.MinMaxGradient back = color.startColor;
            o += "color " + back.mode + " " + back.colorMin.r + " " + back.colorMax.b + "\n";

            ps.useAutoRandomSeed = true;
            ps.randomSeed = 77;
            o += "seed " + ps.randomSeed + " " + ps.useAutoRandomSeed + "\n";
            ParticleSystem.MainModule sizes = ps.main;
            sizes.startSizeX = new ParticleSystem.MinMaxCurve(1f, new AnimationCurve(new Keyframe(), new Keyframe()));
            ps.startSize = 2f;
            ps.playbackSpeed = 0.5f;
            ps.Pause();
            ps.startRotation3D = new Vector3(1f, 2f, 3f);
            ParticleSystem.CustomDataModule custom = ps.customData;
            custom.SetVector(ParticleSystemCustomData.Custom2, 3, new ParticleSystem.MinMaxCurve(4f, 9f));
            o += "data " + ps.main.startRotationYMultiplier + " " + custom.GetVector(ParticleSystemCustomData.Custom2, 3).constantMax
               + " " + Message(() => custom.GetVector(ParticleSystemCustomData.Custom1, 4)) + "\n";
            o += "size " + ps.main.startSizeX.mode + " " + ps.startSize + " " + ps.playbackSpeed + " " + ps.isPaused + "\n";
            return o;
        }

        public static string ModuleObjects(ParticleSystem ps, Transform space, ParticleSystem sub, ParticleSystem child)
        {
            ParticleSystem.MainModule main = ps.main;
            main.customSimulationSpace = space;
            ParticleSystem.ShapeModule shape = ps.shape;
            shape.box = new Vector3(1f, 2f, 3f);
            string o = "space " + (main.customSimulationSpace == space) + " box " + shape.box.y + " "
                       + new ParticleSystem.ShapeModule().box.z + " mesh " + (shape.mesh == null) + "\n";
            ParticleSystem.CollisionModule collision = ps.collision;
            collision.collidesWith = 5;
            ParticleSystem.TriggerModule trigger = ps.trigger;
            trigger.SetCollider(-3, space);
            o += "layers " + collision.collidesWith + " collider " + (trigger.GetCollider(0) == space) + " "
                 + (trigger.GetCollider(7) == null) + " " + trigger.maxColliderCount + "\n";

            ParticleSystem.SubEmittersModule subs = ps.subEmitters;
            subs.AddSubEmitter(sub, 0, 0);
            subs.SetSubEmitterType(0, 2);
            subs.SetSubEmitterProperties(0, 5);
            subs.SetCollision(0, child); // no collision entry: one is appended
            subs.SetDeath(0, child);     // the death entry takes the child
            o += "subs " + subs.subEmittersCount + " " + subs.GetSubEmitterType(1) + " "
                 + subs.GetSubEmitterProperties(0) + " " + (subs.GetSubEmitterSystem(0) == child) + " "
                 + (subs.GetCollision(0) == child) + " " + (subs.GetBirth(0) == null) + " "
                 + Message(() => subs.SetSubEmitterSystem(2, sub)) + "\n";
            subs.SetSubEmitterSystem(1, sub);
            o += "moved " + (subs.GetCollision(0) == sub) + " "
                 + Message(() => new ParticleSystem.SubEmittersModule().GetDeath(0)) + "\n";

            ParticleSystem.LightsModule lights = ps.lights;
            lights.light = null;
            ParticleSystem.TrailModule trails = ps.trail;
            trails.worldSpace = true;
            main.playOnAwake = false;
            o += "light " + (lights.light == null) + " trail " + trails.worldSpace + " awake " + child.main.playOnAwake;
            child.playOnAwake = true;
            return o + " " + ps.main.playOnAwake + "\n";
        }

        public static string LegacyValues(ParticleEmitter e, ParticleRenderer r, ParticleAnimator a)
        {
            e.minEnergy = -1f;
            e.angularVelocity = -1f;
            r.uvAnimationXTile = 0;
            return "energy " + e.minEnergy + " spin " + e.angularVelocity + " tiles " + r.uvAnimationXTile + " "
                 + Message(() => a.colorAnimation = null) + "\n";
        }

        public static string ParticleCopies(ParticleSystem ps)
        {
            ParticleSystem.Particle[] ten = new ParticleSystem.Particle[10];
            string o = "get " + ps.GetParticles(ten) + "\n";
            ParticleSystem.Particle[] four = new ParticleSystem.Particle[4];
            for (int i = 0; i < 4; ++i)
            {
                four[i].startLifetime = 5f;
                four[i].remainingLifetime = 9f;
                four[i].startSize3D = new Vector3(1f, 1f, 1f);
            }
            ps.SetParticles(four, -1);
            o += "set " + ps.particleCount + "\n";
            ps.SetParticles(four, 9);
            o += "larger " + ps.particleCount + "\n";
            ps.GetParticles(four);
            o += "lifetime " + four[0].remainingLifetime + "\n";
            ps.SetParticles(four, 0);
            o += "none " + ps.particleCount + "\n";
            ParticleSystem.Particle one = new ParticleSystem.Particle();
            one.startSize = 2f;
            one.startColor = new Color32 { r = 255, g = 128, b = 0, a = 255 };
            o += "current " + one.GetCurrentSize(ps) + " " + one.GetCurrentSize3D(ps).z + " " + one.GetCurrentColor(ps).g;
            ParticleSystem.SizeBySpeedModule bySpeed = ps.sizeBySpeed;
            bySpeed.enabled = true;
            bySpeed.x = 3f;
            o += " by speed " + one.GetCurrentSize(ps) + " " + one.GetCurrentSize3D(ps).y + "\n";
            return o;
        }

        public static string CollisionEvents(ParticleSystem ps, GameObject ground, GameObject other)
        {
            string o = "size " + ps.GetSafeCollisionEventSize() + "\n";
            List<ParticleCollisionEvent> list = new List<ParticleCollisionEvent>();
            int n = ps.GetCollisionEvents(ground, list);
            o += "list " + n + " " + list.Count + "\n";
            for (int i = 0; i < n; ++i)
                o += "event " + list[i].intersection.y + " " + list[i].normal.y + " " + list[i].velocity.y + " "
                   + (list[i].colliderComponent != null ? list[i].colliderComponent.gameObject.name : "none") + "\n";
            ParticleCollisionEvent[] two = new ParticleCollisionEvent[2];
            o += "array " + ps.GetCollisionEvents(other, two) + " " + ps.GetCollisionEvents(ground, two) + " " + two[1].intersection.y + "\n";
            o += "null object " + Raises(() => ps.GetCollisionEvents((GameObject)null, list)) + " " + list.Count + "\n";
            o += "null array object " + Raises(() => ps.GetCollisionEvents((GameObject)null, two)) + "\n";
            return o;
        }

        public static string TriggerParticles(ParticleSystem ps)
        {
            string o = "sizes " + ps.GetSafeTriggerParticlesSize(ParticleSystemTriggerEventType.Inside) + " "
                     + ps.GetSafeTriggerParticlesSize(ParticleSystemTriggerEventType.Outside) + " "
                     + ps.GetSafeTriggerParticlesSize((ParticleSystemTriggerEventType)4) + "\n";
            List<ParticleSystem.Particle> inside = new List<ParticleSystem.Particle>();
            int n = ps.GetTriggerParticles(ParticleSystemTriggerEventType.Inside, inside);
            o += "inside " + n + " " + inside.Count + "\n";
            for (int i = 0; i < n; ++i)
            {
                o += "particle " + inside[i].position.x + "\n";
                ParticleSystem.Particle p = inside[i];
                p.velocity = new Vector3(0f, 7f, 0f);
                inside[i] = p;
            }
            ps.SetTriggerParticles(ParticleSystemTriggerEventType.Inside, inside);
            ps.SetTriggerParticles(ParticleSystemTriggerEventType.Inside, inside, 1, 5);
            return o;
        }

        public static string ScriptAccess(ParticleSystem ps)
        {
            ParticleSystem.EmitParams emit = new ParticleSystem.EmitParams();
            emit.position = new Vector3 { x = 1, y = 2, z = 3 };
            emit.velocity = new Vector3 { x = 0, y = 0, z = 0 };
            emit.startLifetime = 2;
            ps.Emit(emit, 3);
            ParticleSystem.Particle[] records = new ParticleSystem.Particle[5];
            int n = ps.GetParticles(records);
            string o = "emitted " + ps.particleCount + " read " + n + " y " + records[0].position.y + " life "
                     + records[0].remainingLifetime + "\n";
            records[1].remainingLifetime = -1;
            ps.SetParticles(records, 2);
            o += "set " + ps.particleCount + "\n";
            ps.Emit(records[0]);
            o += "single " + ps.particleCount + "\n";
            List<Vector4> data = new List<Vector4> { new Vector4 { z = 7 }, new Vector4 { z = 8 } };
            ps.SetCustomParticleData(data, ParticleSystemCustomData.Custom2);
            List<Vector4> back = new List<Vector4>();
            o += "custom " + ps.GetCustomParticleData(back, ParticleSystemCustomData.Custom2) + " " + back.Count + " "
               + back[1].z + "\n";
            o += Message(() => ps.GetCustomParticleData(null, ParticleSystemCustomData.Custom1)) + "\n";
            o += Message(() => ps.SetCustomParticleData(back, (ParticleSystemCustomData)2)) + "\n";
            ps.Simulate(1, true, true, true);
            o += "simulated " + ps.isPlaying + "\n";
            return o;
        }

        // The legacy animator's colour keys: five read back as set, another
        // length raises and changes nothing; the emitter's particles in degrees.
        public static string LegacyBindings(ParticleAnimator animator, ParticleEmitter emitter)
        {
            string o = "";
            try { animator.colorAnimation = new Color[4]; o += "no exception\n"; }
            catch (SorviException e) { o += "SorviException '" + e.Message + "'\n"; }
            Color[] keys = animator.colorAnimation;
            o += "keys " + keys.Length + " " + keys[0].a.ToString("0.000") + "\n";
            keys[0] = new Color(1, 0, 0, 1);
            animator.colorAnimation = keys;
            o += "first " + animator.colorAnimation[0].g + "\n";
            emitter.Emit(new Vector3(1, 2, 3), new Vector3(0, 0, 0), 0.5f, 2.0f, new Color(1, 1, 1, 1), 90.0f, 0.0f);
            Particle[] particles = emitter.particles;
            o += "particles " + emitter.particleCount + " " + particles[0].position.y + " " + particles[0].rotation;
            return o;
        }

        public static string MissingSystem()
        {
            ParticleSystem none = null;
            return Raises(() => none.GetSafeCollisionEventSize()) + " "
                 + Raises(() => none.GetSafeTriggerParticlesSize(ParticleSystemTriggerEventType.Inside));
        }

        // The renderer's settings as stored (no clamping), its pivot, its
        // trail material slot and its meshes.
        public static string RendererSettings(ParticleSystemRenderer r, Mesh a, Mesh b, Material trail)
        {
            r.renderMode = ParticleSystemRenderMode.Stretch;
            r.sortMode = ParticleSystemSortMode.YoungestInFront;
            r.alignment = ParticleSystemRenderSpace.Facing;
            r.lengthScale = 3; r.velocityScale = 0.5f; r.cameraVelocityScale = 0.25f; r.sortingFudge = -2;
            r.minParticleSize = -1; r.maxParticleSize = 7; r.normalDirection = 1.5f;
            r.pivot = new Vector3(1, 2, 3);
            string o = "settings " + r.renderMode + " " + r.sortMode + " " + r.alignment + " " + r.lengthScale + " "
                     + r.velocityScale + " " + r.cameraVelocityScale + " " + r.sortingFudge + " " + r.minParticleSize
                     + " " + r.maxParticleSize + " " + r.normalDirection + " " + r.pivot.x + r.pivot.y + r.pivot.z + "\n";
            r.renderMode = (ParticleSystemRenderMode)9;
            o += "any mode " + (int)r.renderMode + "\n";
            o += "trail " + (r.trailMaterial == null ? "none" : r.trailMaterial.name);
            r.trailMaterial = trail;
            o += " " + r.trailMaterial.name + " slots " + r.sharedMaterials.Length + "\n";
            r.SetMeshes(new Mesh[] { null, a, b, null });
            Mesh[] three = new Mesh[3];
            int n = r.GetMeshes(three);
            o += "meshes " + r.meshCount + " got " + n + " " + (three[0] == null ? "null" : three[0].name) + " "
                 + three[1].name + " " + three[2].name + "\n";
            r.mesh = b;
            o += "mesh " + r.mesh.name + " count " + r.meshCount + "\n";
            r.SetMeshes(new Mesh[] { a, b, a, b, a }, 1);
            o += "cut " + r.meshCount + "\n";
            try { r.GetMeshes(null); o += "null meshes accepted\n"; }
            catch (ArgumentNullException e) { o += "null meshes " + e.ParamName + "\n"; }
            return o;
        }

        // The stream list through the script: set, count, read back, an
        // empty set, a list without Position.
        public static string RendererStreams(ParticleSystemRenderer r)
        {
            List<ParticleSystemVertexStream> streams = new List<ParticleSystemVertexStream>();
            r.GetActiveVertexStreams(streams);
            string o = "default " + string.Join(",", streams) + "\n";
            r.SetActiveVertexStreams(new List<ParticleSystemVertexStream> {
                ParticleSystemVertexStream.Position, ParticleSystemVertexStream.Color,
                ParticleSystemVertexStream.Center, ParticleSystemVertexStream.Size1 });
            r.GetActiveVertexStreams(streams);
            o += "set " + r.activeVertexStreamsCount + " " + string.Join(",", streams) + "\n";
            r.SetActiveVertexStreams(new List<ParticleSystemVertexStream>());
            r.GetActiveVertexStreams(streams);
            o += "empty " + string.Join(",", streams) + "\n";
            r.SetActiveVertexStreams(new List<ParticleSystemVertexStream> { ParticleSystemVertexStream.Color });
            o += "no position " + r.activeVertexStreamsCount + "\n";
            return o;
        }
    }
}
