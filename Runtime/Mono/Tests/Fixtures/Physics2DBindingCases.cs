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
    }
}
