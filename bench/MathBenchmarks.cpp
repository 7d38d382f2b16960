// Math values against glm on the same inputs: glm's default types (scalar
// code the compiler may vectorise) and its aligned types, which take glm's
// own SSE2 paths. Each iteration runs over a batch of inputs that stays in
// the cache; the time per item is what the table shows.

#define GLM_FORCE_INTRINSICS
#define GLM_FORCE_ALIGNED_GENTYPES
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_aligned.hpp>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "bench/BenchSupport.h"

namespace
{
// Length of each input and output array here, and the bound of RunBatch's index, so a step may
// index them with no check of its own.
constexpr size_t kBatch = 1024;

// Diagonally dominant with a full bottom row: general (projective), well
// conditioned matrices.
std::vector<Matrix4x4f> GeneralMatrices(uint64_t seed)
{
    Bench::Random random(seed);
    std::vector<Matrix4x4f> matrices(kBatch);
    for (Matrix4x4f& m : matrices)
    {
        // The scaling centres the draws on zero: a draw of 0 becomes -1 and one of 0.75 becomes
        // 0.5.
        for (int i = 0; i < 16; ++i)
            m.m_Data[i] = random.Unit() * 2.0f - 1.0f;
        // With entries between -1 and 1, the other three of a row add up to 3 at most, while 4
        // lifts the diagonal to at least 3. That keeps the inverses small enough for two
        // implementations to agree within a tolerance.
        for (int d = 0; d < 4; ++d)
            m.Get(d, d) += 4.0f;
    }
    return matrices;
}

// The slerp inputs and the box matrices both need unit quaternions, so the four raw components are
// normalised before use.
Quaternionf RandomRotation(Bench::Random& random)
{
    Quaternionf q(random.Unit() * 2.0f - 1.0f, random.Unit() * 2.0f - 1.0f, random.Unit() * 2.0f - 1.0f,
                  random.Unit() * 2.0f - 1.0f);
    return Normalize(q);
}

// Copies the raw floats, with no transposing. This holds because both sides keep sixteen floats
// column by column; GlmMatrix must therefore have the size of m_Data.
template <class GlmMatrix> std::vector<GlmMatrix> ToGlm(const std::vector<Matrix4x4f>& in)
{
    std::vector<GlmMatrix> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        memcpy(&out[i], in[i].m_Data, sizeof(in[i].m_Data));
    return out;
}

// The declaration order matters: members are initialised from top to bottom, and the glm copies
// read a and b, which must already be filled.
struct MatrixInputs
{
    std::vector<Matrix4x4f> a = GeneralMatrices(21);
    std::vector<Matrix4x4f> b = GeneralMatrices(22);
    std::vector<glm::mat4> glmA = ToGlm<glm::mat4>(a);
    std::vector<glm::mat4> glmB = ToGlm<glm::mat4>(b);
    std::vector<glm::aligned_mat4> simdA = ToGlm<glm::aligned_mat4>(a);
    std::vector<glm::aligned_mat4> simdB = ToGlm<glm::aligned_mat4>(b);
};

// Built at the first call and shared from then on. RegisterBatch makes that call through makeStep
// or the agreement check, both before the timed loop, so building is never measured.
const MatrixInputs& Matrices()
{
    static const MatrixInputs inputs;
    return inputs;
}

struct QuaternionInputs
{
    std::vector<Quaternionf> a, b;
    std::vector<float> t;
    std::vector<glm::quat> glmA, glmB;

    QuaternionInputs()
    {
        Bench::Random random(23);
        for (size_t i = 0; i < kBatch; ++i)
        {
            a.push_back(RandomRotation(random));
            b.push_back(RandomRotation(random));
            t.push_back(random.Unit());
            // The constructor of glm::quat takes w first, so the components are passed by name and
            // not in storage order.
            glmA.push_back(glm::quat(a.back().w, a.back().x, a.back().y, a.back().z));
            glmB.push_back(glm::quat(b.back().w, b.back().x, b.back().y, b.back().z));
        }
    }
};

const QuaternionInputs& Quaternions()
{
    static const QuaternionInputs inputs;
    return inputs;
}

// Boxes with rigid-plus-scale world matrices, as renderers' bounds are.
struct BoxInputs
{
    std::vector<AABB> boxes;
    std::vector<Matrix4x4f> matrices;
    std::vector<glm::vec3> glmCenters, glmExtents;
    std::vector<glm::mat4> glmMatrices;
    std::vector<glm::aligned_vec4> simdCenters, simdExtents;
    std::vector<glm::aligned_mat4> simdMatrices;

    BoxInputs()
    {
        Bench::Random random(24);
        for (size_t i = 0; i < kBatch; ++i)
        {
            const Vector3f center(random.Unit() * 100.0f, random.Unit() * 100.0f, random.Unit() * 100.0f);
            // The added 0.1 gives a box some size on each axis even when a draw is 0.
            const Vector3f extent(random.Unit() + 0.1f, random.Unit() + 0.1f, random.Unit() + 0.1f);
            boxes.emplace_back(center, extent);
            Matrix4x4f m;
            m.SetTRS(Vector3f(random.Unit(), random.Unit(), random.Unit()), RandomRotation(random),
                     Vector3f(random.Unit() + 0.5f, random.Unit() + 0.5f, random.Unit() + 0.5f));
            matrices.push_back(m);
            glmCenters.emplace_back(center.x, center.y, center.z);
            glmExtents.emplace_back(extent.x, extent.y, extent.z);
            // A w of 1 makes the matrix product add the translation to the centre. The extent's w
            // is not read by SimdTransformBox.
            simdCenters.emplace_back(center.x, center.y, center.z, 1.0f);
            simdExtents.emplace_back(extent.x, extent.y, extent.z, 0.0f);
        }
        // Converted once the loop has filled matrices, since ToGlm sizes its result from the
        // finished vector.
        glmMatrices = ToGlm<glm::mat4>(matrices);
        simdMatrices = ToGlm<glm::aligned_mat4>(matrices);
    }
};

const BoxInputs& Boxes()
{
    static const BoxInputs inputs;
    return inputs;
}

// The same box transform written with glm: the centre through the whole
// matrix, the extents through the absolute 3x3 block.
struct GlmBox
{
    glm::vec3 center, extent;
};

// Example: a quarter turn about z has the columns (0,1,0), (-1,0,0) and (0,0,1). Extents (1,2,3)
// then give (0,1,0) + (2,0,0) + (0,0,3) = (2,1,3), the box that encloses the turned one.
GlmBox GlmTransformBox(const glm::vec3& center, const glm::vec3& extent, const glm::mat4& m)
{
    const glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
    // Without the absolute values, columns of opposite sign would cancel and the box would come
    // out too small.
    const glm::vec3 e = glm::abs(glm::vec3(m[0])) * extent.x + glm::abs(glm::vec3(m[1])) * extent.y +
                        glm::abs(glm::vec3(m[2])) * extent.z;
    return GlmBox{c, e};
}

struct SimdBox
{
    glm::aligned_vec4 center, extent;
};

// The same sums on four lanes. The fourth lane goes along unused, which spares packing and
// unpacking three floats.
SimdBox SimdTransformBox(const glm::aligned_vec4& center, const glm::aligned_vec4& extent, const glm::aligned_mat4& m)
{
    const glm::aligned_vec4 c = m * center;
    const glm::aligned_vec4 e = glm::abs(m[0]) * extent.x + glm::abs(m[1]) * extent.y + glm::abs(m[2]) * extent.z;
    return SimdBox{c, e};
}

// Runs step(i) for every item of the batch once per iteration.
template <class Step> void RunBatch(benchmark::State& state, Step step)
{
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBatch; ++i)
            step(i);
        // Makes the compiler treat the global output arrays as read here, so that it cannot drop
        // the stores of a step.
        benchmark::ClobberMemory();
    }
    // Counts 1024 items for an iteration, which turns the measured time into a time per product,
    // inverse, slerp or box.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatch));
}

bool Close(const float* x, const float* y, int count, float tolerance)
{
    for (int i = 0; i < count; ++i)
    {
        // Relative for large values and absolute near zero: with y = 9 and a tolerance of 1e-5 the
        // difference may reach 1e-4. The negated comparison also rejects NaN, for which a plain
        // "greater than" would be false and let it pass.
        if (!(std::fabs(x[i] - y[i]) <= tolerance * (1.0f + std::fabs(y[i]))))
            return false;
    }
    return true;
}

// Our results next to glm's for the first items, so that a broken function
// never passes for a fast one.
template <class Agree> bool FirstItemsAgree(Agree agree)
{
    for (size_t i = 0; i < 16; ++i)
    {
        if (!agree(i))
            return false;
    }
    return true;
}

bool ProductsAgree()
{
    const MatrixInputs& m = Matrices();
    return FirstItemsAgree(
        [&](size_t i)
        {
            Matrix4x4f ours;
            MultiplyMatrices4x4(m.a[i], m.b[i], ours);
            const glm::mat4 peer = m.glmA[i] * m.glmB[i];
            // Reads glm's four columns as sixteen consecutive floats, the layout ToGlm relies on
            // too.
            return Close(ours.m_Data, &peer[0][0], 16, 1e-5f);
        });
}

bool InversesAgree()
{
    const MatrixInputs& m = Matrices();
    return FirstItemsAgree(
        [&](size_t i)
        {
            Matrix4x4f ours;
            const glm::mat4 peer = glm::inverse(m.glmA[i]);
            // The inverse must report success before its output is compared. The tolerance is ten
            // times that of the products, as an inverse gathers more rounding.
            return InvertMatrix4x4Full(m.a[i], ours) && Close(ours.m_Data, &peer[0][0], 16, 1e-4f);
        });
}

bool SlerpsAgree()
{
    const QuaternionInputs& q = Quaternions();
    return FirstItemsAgree(
        [&](size_t i)
        {
            const Quaternionf ours = Slerp(q.a[i], q.b[i], q.t[i]);
            const glm::quat peer = glm::slerp(q.glmA[i], q.glmB[i], q.t[i]);
            // Unpacked by name, so the order in which either type stores its components does not
            // matter. The comparison is by component: q and -q are the same rotation but would
            // count as a difference.
            const float oursXyzw[4] = {ours.x, ours.y, ours.z, ours.w};
            const float peerXyzw[4] = {peer.x, peer.y, peer.z, peer.w};
            return Close(oursXyzw, peerXyzw, 4, 1e-4f);
        });
}

bool BoxesAgree()
{
    const BoxInputs& b = Boxes();
    return FirstItemsAgree(
        [&](size_t i)
        {
            AABB ours;
            TransformAABB(b.boxes[i], b.matrices[i], ours);
            const GlmBox peer = GlmTransformBox(b.glmCenters[i], b.glmExtents[i], b.glmMatrices[i]);
            // Passes the address of x as an array of three, so x, y and z must follow each other
            // in memory.
            return Close(&ours.m_Center.x, &peer.center.x, 3, 1e-5f) &&
                   Close(&ours.m_Extent.x, &peer.extent.x, 3, 1e-5f);
        });
}

// Registers one implementation of a case: makeStep returns the step run
// for every item of the batch; ours (agree given) first checks its results.
template <class MakeStep>
void RegisterBatch(const char* caseName, const char* implementation, MakeStep makeStep, bool (*agree)() = nullptr,
                   const char* target = "<= 1.2")
{
    // The closure keeps makeStep and agree by value, since both are used when the benchmark runs
    // and not at registration. A target is passed on for peers alone; an entry with an agreement
    // check gets an empty one.
    Bench::Register(
        caseName, implementation,
        [makeStep, agree](benchmark::State& state)
        {
            if (agree && !agree())
                return Bench::Fail(state, "results differ from glm's");
            RunBatch(state, makeStep());
        },
        agree ? "" : target);
}

// Outputs at namespace scope, so the stores outlive a step and ClobberMemory can hold on to them.
// The product and the inverse share s_Out and s_GlmOut, which works because each run overwrites
// what it needs.
std::vector<Matrix4x4f> s_Out(kBatch);
std::vector<glm::mat4> s_GlmOut(kBatch);
std::vector<glm::aligned_mat4> s_SimdOut(kBatch);
std::vector<Quaternionf> s_QuaternionOut(kBatch);
std::vector<glm::quat> s_GlmQuaternionOut(kBatch);
std::vector<AABB> s_BoxOut(kBatch);
std::vector<GlmBox> s_GlmBoxOut(kBatch);
std::vector<SimdBox> s_SimdBoxOut(kBatch);

// The initialiser runs before main, which is how the cases get registered without a call from
// elsewhere. The value itself carries nothing.
const bool s_Registered = []
{
    const char* product = "math: 4x4 product, 4-lane";
    RegisterBatch(
        product, Bench::kOurs,
        []
        {
            const MatrixInputs& m = Matrices();
            // The capture refers to the static inputs, not to a local object, so the step stays
            // valid after the lambda that made it has returned.
            return [&m](size_t i) { MultiplyMatrices4x4(m.a[i], m.b[i], s_Out[i]); };
        },
        ProductsAgree);
    RegisterBatch(product, "glm",
                  []
                  {
                      const MatrixInputs& m = Matrices();
                      return [&m](size_t i) { s_GlmOut[i] = m.glmA[i] * m.glmB[i]; };
                  });
    RegisterBatch(product, "glm aligned (SSE2)",
                  []
                  {
                      const MatrixInputs& m = Matrices();
                      return [&m](size_t i) { s_SimdOut[i] = m.simdA[i] * m.simdB[i]; };
                  });

    const char* inverse = "math: 4x4 general inverse";
    RegisterBatch(
        inverse, Bench::kOurs,
        []
        {
            const MatrixInputs& m = Matrices();
            return [&m](size_t i) { InvertMatrix4x4Full(m.a[i], s_Out[i]); };
        },
        InversesAgree);
    // The null stands for "no agreement check" and has to be written out to reach the last
    // parameter, here a tighter target than the default.
    RegisterBatch(
        inverse, "glm",
        []
        {
            const MatrixInputs& m = Matrices();
            return [&m](size_t i) { s_GlmOut[i] = glm::inverse(m.glmA[i]); };
        },
        nullptr, "<= 1.0");
    RegisterBatch(inverse, "glm aligned (SSE2)",
                  []
                  {
                      const MatrixInputs& m = Matrices();
                      return [&m](size_t i) { s_SimdOut[i] = glm::inverse(m.simdA[i]); };
                  });

    const char* slerp = "math: quaternion slerp";
    RegisterBatch(
        slerp, Bench::kOurs,
        []
        {
            const QuaternionInputs& q = Quaternions();
            return [&q](size_t i) { s_QuaternionOut[i] = Slerp(q.a[i], q.b[i], q.t[i]); };
        },
        SlerpsAgree);
    RegisterBatch(slerp, "glm",
                  []
                  {
                      const QuaternionInputs& q = Quaternions();
                      return [&q](size_t i) { s_GlmQuaternionOut[i] = glm::slerp(q.glmA[i], q.glmB[i], q.t[i]); };
                  });

    const char* box = "math: AABB transform";
    RegisterBatch(
        box, Bench::kOurs,
        []
        {
            const BoxInputs& b = Boxes();
            return [&b](size_t i) { TransformAABB(b.boxes[i], b.matrices[i], s_BoxOut[i]); };
        },
        BoxesAgree);
    RegisterBatch(box, "glm",
                  []
                  {
                      const BoxInputs& b = Boxes();
                      return [&b](size_t i)
                      { s_GlmBoxOut[i] = GlmTransformBox(b.glmCenters[i], b.glmExtents[i], b.glmMatrices[i]); };
                  });
    // Works on the four-lane copies of the same boxes and matrices, so its numbers compare
    // directly with the two entries before it.
    RegisterBatch(
        box, "glm aligned (SSE2)",
        []
        {
            const BoxInputs& b = Boxes();
            return [&b](size_t i)
            { s_SimdBoxOut[i] = SimdTransformBox(b.simdCenters[i], b.simdExtents[i], b.simdMatrices[i]); };
        },
        nullptr, "<= 1.1");
    return true;
}();
} // namespace
