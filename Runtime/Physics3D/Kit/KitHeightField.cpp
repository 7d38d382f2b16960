// Height fields: 16-bit samples on a regular grid, placed with the first
// sample at the shape's origin. Bullet's terrain shape centres itself on its
// bounds, so each shape wraps it in a compound that moves it back.

#include <algorithm>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "Runtime/Physics3D/Kit/KitInternal.h"

namespace
{
// The compound that puts the terrain shape's first sample at the origin; it
// owns the terrain shape and remembers what it was built from.
class HeightFieldCompound final : public btCompoundShape
{
public:
    // The height range is copied because the field's own range can grow later; Serves compares the
    // two. The base is told to use no bounding tree and to reserve one child, as there is just the
    // terrain.
    HeightFieldCompound(btHeightfieldTerrainShape* field, const btTransform& offset, const KitGeometry& built)
        : btCompoundShape(false, 1), m_Built(built), m_Lowest(built.heightField->m_Lowest),
          m_Highest(built.heightField->m_Highest)
    {
        m_Field = field;
        addChildShape(offset, field);
    }
    // A Bullet compound does not own its children, so the terrain shape is deleted here.
    ~HeightFieldCompound() override { delete m_Field; }

    // Tells whether the shape still fits the geometry. Changed samples alone need no rebuild,
    // since Bullet reads them in place, but a range beyond the built one does: built for -100 to
    // 200, it stops serving once a sample of 250 is written. The same field and equal scales are
    // required too.
    bool Serves(const KitGeometry& g) const
    {
        const KitHeightField& field = *g.heightField;
        return g.heightField == m_Built.heightField && g.heightScale == m_Built.heightScale &&
               g.rowScale == m_Built.rowScale && g.columnScale == m_Built.columnScale && field.m_Lowest >= m_Lowest &&
               field.m_Highest <= m_Highest;
    }

private:
    btHeightfieldTerrainShape* m_Field;
    KitGeometry m_Built;
    int16_t m_Lowest, m_Highest;
};
} // namespace

// Keeps the samples twice: row by row as given, and column by column for Bullet, whose first grid
// axis, here the rows, varies fastest. With 3 rows and 2 columns, row 2 of column 0 is at index 4
// in the first and index 2 in the second. The samples must not be empty.
KitHeightField::KitHeightField(uint32_t rows, uint32_t columns, std::vector<int16_t> samples)
    : m_Rows(rows), m_Columns(columns), m_Samples(std::move(samples))
{
    m_BulletSamples.resize(m_Samples.size());
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t column = 0; column < columns; ++column)
            m_BulletSamples[size_t(column) * rows + row] = m_Samples[size_t(row) * columns + column];
    const auto range = std::minmax_element(m_Samples.begin(), m_Samples.end());
    m_Lowest = *range.first;
    m_Highest = *range.second;
}

bool KitHeightField::modifySamples(int32_t startColumn, int32_t startRow, const PxHeightFieldDesc& block, bool)
{
    // The whole block is checked before anything is written, so a refused one leaves the field
    // unchanged. The sums are made in 64 bits so that a huge count cannot wrap round and pass.
    if (startColumn < 0 || startRow < 0 || block.samples.data == nullptr ||
        block.samples.stride < sizeof(PxHeightFieldSample) || block.format != PxHeightFieldFormat::eS16_TM ||
        uint64_t(startRow) + block.nbRows > m_Rows || uint64_t(startColumn) + block.nbColumns > m_Columns)
    {
        KIT_INVALID("PxHeightField::modifySamples: the block is not valid");
        return false;
    }
    const uint8_t* at = static_cast<const uint8_t*>(block.samples.data);
    for (uint32_t row = 0; row < block.nbRows; ++row)
        for (uint32_t column = 0; column < block.nbColumns; ++column, at += block.samples.stride)
        {
            const int16_t h = reinterpret_cast<const PxHeightFieldSample*>(at)->height;
            const uint32_t r = uint32_t(startRow) + row, c = uint32_t(startColumn) + column;
            m_Samples[size_t(r) * m_Columns + c] = h;
            // Written in both layouts to keep them equal. Existing terrain shapes point at this
            // array, so they see the new height directly.
            m_BulletSamples[size_t(c) * m_Rows + r] = h;
            // The range only widens. Lowering the highest peak from 200 to 50 leaves m_Highest at
            // 200, so the bounds may be loose but still enclose every sample.
            m_Lowest = std::min(m_Lowest, h);
            m_Highest = std::max(m_Highest, h);
        }
    return true;
}

PxHeightField* KitPhysics::createHeightField(const PxHeightFieldDesc& desc)
{
    // Two rows and two columns make the smallest grid with a cell. The product is formed in 64
    // bits and must fit a signed 32-bit integer.
    if (desc.nbRows < 2 || desc.nbColumns < 2 || desc.format != PxHeightFieldFormat::eS16_TM ||
        desc.samples.data == nullptr || desc.samples.stride < sizeof(PxHeightFieldSample) ||
        uint64_t(desc.nbRows) * desc.nbColumns > uint64_t(INT32_MAX))
    {
        KIT_INVALID("PxPhysics::createHeightField: the description is not valid");
        return nullptr;
    }
    const size_t count = size_t(desc.nbRows) * desc.nbColumns;
    std::vector<int16_t> heights(count);
    const uint8_t* at = static_cast<const uint8_t*>(desc.samples.data);
    for (size_t i = 0; i < count; ++i, at += desc.samples.stride)
        heights[i] = reinterpret_cast<const PxHeightFieldSample*>(at)->height;
    return new KitHeightField(desc.nbRows, desc.nbColumns, std::move(heights));
}

// Scales must be strictly positive: zero would flatten the grid and a negative one would mirror
// it.
bool ValidHeightFieldGeometry(const PxHeightFieldGeometry& g)
{
    return g.heightField != nullptr && IsFinite(g.heightScale) && IsFinite(g.rowScale) && IsFinite(g.columnScale) &&
           g.heightScale > 0 && g.rowScale > 0 && g.columnScale > 0;
}

btCollisionShape* MakeHeightFieldBullet(const KitGeometry& g)
{
    const KitHeightField& field = *g.heightField;
    const float low = field.m_Lowest * g.heightScale, high = field.m_Highest * g.heightScale;
    // Bullet keeps the sample pointer, so the field must outlive the shape. The 1 makes y the up
    // axis, and the height scale is applied by Bullet as it reads the 16-bit samples.
    btHeightfieldTerrainShape* shape =
        new btHeightfieldTerrainShape(int(field.m_Rows), int(field.m_Columns), field.m_BulletSamples.data(),
                                      g.heightScale, low, high, 1, PHY_SHORT, false);
    // The y factor stays 1 because the heights are already scaled; using heightScale here would
    // apply it twice.
    shape->setLocalScaling(btVector3(g.rowScale, 1, g.columnScale));
    shape->setMargin(0.0f);
    btTransform offset;
    offset.setIdentity();
    // Moves the terrain by half its size so that row 0 and column 0 land on the origin. With 5
    // rows at a scale of 2 the terrain spans -4 to 4, and the offset of 4 makes that 0 to 8.
    // Heights from 10 to 30 are centred on 20, so y moves back by 20.
    offset.setOrigin(btVector3(0.5f * float(field.m_Rows - 1) * g.rowScale, 0.5f * (low + high),
                               0.5f * float(field.m_Columns - 1) * g.columnScale));
    return new HeightFieldCompound(shape, offset, g);
}

bool HeightFieldBulletServes(const btCollisionShape& shape, const KitGeometry& g)
{
    // The cast is unchecked, so the shape must be one that MakeHeightFieldBullet returned.
    return g.heightField != nullptr && static_cast<const HeightFieldCompound&>(shape).Serves(g);
}

PxBounds3 HeightFieldBounds(const KitGeometry& g, const PxTransform& pose, float inflation)
{
    const KitHeightField& field = *g.heightField;
    const PxVec3 high(float(field.m_Rows - 1) * g.rowScale, field.m_Highest * g.heightScale,
                      float(field.m_Columns - 1) * g.columnScale);
    const float lowY = field.m_Lowest * g.heightScale;
    PxBounds3 b{PxVec3(PX_MAX_F32), PxVec3(-PX_MAX_F32)};
    // The bits of the corner number choose the low or high end per axis: corner 5 takes high x,
    // low y and high z. All eight are transformed because a rotation can make any of them the
    // extreme.
    for (int corner = 0; corner < 8; ++corner)
    {
        const PxVec3 local((corner & 1) ? high.x : 0, (corner & 2) ? high.y : lowY, (corner & 4) ? high.z : 0);
        const PxVec3 w = pose.transform(local);
        b.minimum = PxVec3(std::min(b.minimum.x, w.x), std::min(b.minimum.y, w.y), std::min(b.minimum.z, w.z));
        b.maximum = PxVec3(std::max(b.maximum.x, w.x), std::max(b.maximum.y, w.y), std::max(b.maximum.z, w.z));
    }
    // Inflation is a factor about the centre, with 1 leaving the box as it is. An extent of 0 to
    // 10 with 1.1 has a half size of 5.5 and becomes -0.5 to 10.5.
    const PxVec3 centre = (b.minimum + b.maximum) * 0.5f, half = (b.maximum - b.minimum) * (0.5f * inflation);
    return {centre - half, centre + half};
}
