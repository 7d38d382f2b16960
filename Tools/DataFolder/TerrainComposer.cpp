/*
 * Turns terrain statements, already split into words, into plain descriptions, then builds engine
 * assets from those descriptions. ParseTerrainStatement reads one statement through a word cursor
 * and stores what it says in a list of ComposedTerrain records, which later statements look up by
 * name. Since paints and trees refer to layers and prototypes by index, these must be declared
 * before they are used. BuildComposedTerrain afterwards copies one record into a TerrainData:
 * heights first, then splat layers and their weights, details, and trees. Height formulas go
 * through a small parser, which serves both to check the text at parse time and to compute the
 * samples at build time. A separate function builds a wind asset from three numbers.
 */
#include "Tools/DataFolder/TerrainComposer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

// The composer's reader of one number word (DataFolderComposer.cpp).
bool ReadDescriptionNumber(const std::string& word, float& out, std::string& complaint);

namespace
{
// The words after a statement's terrain name, read left to right.
class Words
{
public:
    Words(const std::vector<std::string>& words, size_t at) : m_Words(words), m_At(at) {}
    bool Done() const { return m_At >= m_Words.size(); }
    const std::string& Peek() const { return m_Words[m_At]; }
    // Takes the next word and moves the cursor past it. When the words have run out, the complaint
    // quotes the first word, the statement itself, so the word list must not be empty.
    bool Word(std::string& out, std::string& error)
    {
        if (Done())
        {
            error = "'" + m_Words[0] + "' needs more words";
            return false;
        }
        out = m_Words[m_At++];
        return true;
    }
    // Stops at the first word that is missing or not a number. Values read before that point have
    // already been written to out, so callers give up on false instead of using the array.
    bool Numbers(float* out, int count, std::string& error)
    {
        for (int i = 0; i < count; ++i)
        {
            std::string word;
            if (!Word(word, error) || !ReadDescriptionNumber(word, out[i], error))
                return false;
        }
        return true;
    }
    // Reads a float and accepts it if the conversion to int loses nothing: "33" gives 33, while
    // "33.5" becomes 33, differs from 33.5 and is refused. On that refusal out already holds the
    // truncated value.
    bool Whole(int& out, std::string& error)
    {
        float value = 0;
        if (!Numbers(&value, 1, error))
            return false;
        out = int(value);
        if (float(out) != value)
            error = "not a whole number after '" + m_Words[0] + "'";
        return float(out) == value;
    }

private:
    // A reference, not a copy: the vector handed to the constructor has to outlive the cursor.
    const std::vector<std::string>& m_Words;
    size_t m_At;
};

// The returned pointer points into the vector, so adding another terrain may invalidate it.
// ParseTerrainStatement therefore looks the terrain up again for each statement and doesn't keep
// the pointer.
ComposedTerrain* Find(std::vector<ComposedTerrain>& terrains, const std::string& name)
{
    for (ComposedTerrain& terrain : terrains)
        if (terrain.name == name)
            return &terrain;
    return nullptr;
}

bool ParseCreation(Words& in, std::vector<ComposedTerrain>& terrains, const std::string& name, std::string& error)
{
    // Filled in locally and appended after all checks have passed, so a refused statement leaves
    // the list as it was. Keys that are not given keep the defaults of ComposedTerrain.
    ComposedTerrain terrain;
    terrain.name = name;
    // Keys may come in any order, and a repeated key overwrites its earlier value. An unknown key
    // leaves read false and so ends the loop with its complaint.
    while (!in.Done())
    {
        std::string key;
        in.Word(key, error);
        bool read = false;
        if (key == "resolution")
            read = in.Whole(terrain.resolution, error);
        else if (key == "size")
            read = in.Numbers(terrain.size, 3, error);
        else if (key == "alphamap")
            read = in.Whole(terrain.alphamapResolution, error);
        else if (key == "base-map")
            read = in.Whole(terrain.baseMapResolution, error);
        else
            error = "'terrain' does not know '" + key + "'";
        if (!read)
            return false;
    }
    // Both ends are included: 16 and 2048 pass, 15 and 2049 do not.
    const auto inRange = [](int v) { return v >= 16 && v <= 2048; };
    // A resolution passes if GetAdjustedSize hands it back unchanged and it is at most 4097. A
    // value that would be adjusted is refused, because the height list and the sample spacing are
    // both computed from the number as stated.
    if (Heightmap::GetAdjustedSize(terrain.resolution) != terrain.resolution || terrain.resolution > 4097)
        error = "a terrain's resolution is 16 x 2^n + 1 samples a side (33 to 4097)";
    else if (!inRange(terrain.alphamapResolution) || !inRange(terrain.baseMapResolution))
        error = "a terrain's alpha map and base map resolutions lie in 16 to 2048";
    else if (!(terrain.size[0] > 0 && terrain.size[1] >= 0 && terrain.size[2] > 0))
        error = "a terrain's size is positive (its height not below 0)";
    else if (Find(terrains, name) != nullptr)
        error = "a second terrain '" + name + "'";
    else
    {
        terrains.push_back(terrain);
        return true;
    }
    return false;
}

// Reads the heights in one of two forms. If a terrain ends up with both, FillHeights uses the
// formula, whichever statement came last.
bool ParseHeights(Words& in, ComposedTerrain& terrain, std::string& error)
{
    std::string kind;
    if (!in.Word(kind, error))
        return false;
    if (kind == "formula")
    {
        // The formula is taken as a single word, so an expression containing spaces must reach
        // this point as one element of the word list.
        if (!in.Word(terrain.heightFormula, error))
            return false;
        // A trial run at the centre of the terrain; its value is dropped. One point is enough to
        // find a malformed text, because the parser's path depends on the characters and not on
        // the values of x and z.
        float probe = 0;
        return EvaluateHeightFormula(terrain.heightFormula, 0.5f, 0.5f, probe, error);
    }
    if (kind != "list")
    {
        error = "'terrain-heights' takes 'formula' or 'list'";
        return false;
    }
    // The list's length follows from the resolution, which the 'terrain' statement has already
    // fixed: 33 a side needs 33 x 33 = 1089 heights.
    const size_t count = size_t(terrain.resolution) * size_t(terrain.resolution);
    terrain.heights.assign(count, 0.0f);
    if (!in.Numbers(terrain.heights.data(), int(count), error))
        return false;
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused too. The colour, rectangle, size and tree checks use the same form.
    if (std::any_of(terrain.heights.begin(), terrain.heights.end(), [](float h) { return !(h >= 0.0f && h <= 1.0f); }))
    {
        error = "'terrain-heights list' takes heights from 0 to 1";
        return false;
    }
    if (!in.Done())
        error = "'terrain-heights list' takes exactly resolution x resolution heights";
    return in.Done();
}

bool ParseColor(Words& in, std::array<float, 4>& color, std::string& error)
{
    std::string key;
    if (!in.Word(key, error))
        return false;
    if (key != "color")
    {
        error = "'color r g b a' expected";
        return false;
    }
    if (!in.Numbers(color.data(), 4, error))
        return false;
    if (std::any_of(color.begin(), color.end(), [](float c) { return !(c >= 0.0f && c <= 1.0f); }))
    {
        error = "'color' takes colour values from 0 to 1";
        return false;
    }
    return true;
}

// The order is fixed: colour, then 'tile' with its two sizes. A layer's index is its position
// among the terrain's layer statements, and paints refer to it by that number.
bool ParseLayer(Words& in, ComposedTerrain& terrain, std::string& error)
{
    ComposedTerrain::Layer layer;
    std::string key;
    if (!ParseColor(in, layer.color, error) || !in.Word(key, error))
        return false;
    // Any failure here, including a bad number, is reported with the general 'tile' message, which
    // replaces the one set by Numbers.
    if (key != "tile" || !in.Numbers(layer.tileSize, 2, error))
    {
        error = "'terrain-layer' takes 'tile w h' after its colour";
        return false;
    }
    if (!(layer.tileSize[0] > 0 && layer.tileSize[1] > 0))
    {
        error = "a layer's tile size is positive";
        return false;
    }
    terrain.layers.push_back(layer);
    return true;
}

bool ParsePaint(Words& in, ComposedTerrain& terrain, std::string& error)
{
    ComposedTerrain::Paint paint;
    if (!in.Whole(paint.layer, error) || !in.Numbers(paint.rect, 4, error))
        return false;
    // Checked against the layers declared so far, so a paint must follow its layer. A terrain
    // without layers refuses even index 0; the neutral layer that LayersOf supplies cannot be
    // painted. PaintLayers relies on this check when it indexes a texel's weights.
    if (paint.layer < 0 || size_t(paint.layer) >= terrain.layers.size())
    {
        error = "'terrain-paint' names a layer the terrain does not have (yet)";
        return false;
    }
    // Equal edges are allowed, so a rectangle may have no width or depth.
    if (std::any_of(std::begin(paint.rect), std::end(paint.rect), [](float v) { return !(v >= 0.0f && v <= 1.0f); }) ||
        paint.rect[2] < paint.rect[0] || paint.rect[3] < paint.rect[1])
    {
        error = "'terrain-paint' takes a rectangle x0 z0 x1 z1 from 0 to 1, x1 not before x0 nor z1 before z0";
        return false;
    }
    terrain.paints.push_back(paint);
    return true;
}

// Reads the prototype index and the place, then an optional scale, which stays 1 by 1 when left
// out. All values are checked before the tree is stored.
bool ParseTree(Words& in, ComposedTerrain& terrain, std::string& error)
{
    ComposedTerrain::Tree tree;
    if (!in.Whole(tree.prototype, error) || !in.Numbers(&tree.x, 1, error) || !in.Numbers(&tree.z, 1, error))
        return false;
    if (!in.Done())
    {
        std::string key;
        in.Word(key, error);
        if (key != "scale" || !in.Numbers(&tree.width, 1, error) || !in.Numbers(&tree.height, 1, error))
        {
            error = "'terrain-tree' takes 'scale w h' after its place";
            return false;
        }
    }
    // The index counts from 0 in the order of the prototype statements: with two of them, 0 and 1
    // pass and 2 is refused.
    if (tree.prototype < 0 || size_t(tree.prototype) >= terrain.treePrefabs.size())
    {
        error = "'terrain-tree' names a prototype the terrain does not have (yet): give its index, from 0, among "
                "the terrain's 'terrain-tree-prototype' lines";
        return false;
    }
    if (!(tree.x >= 0.0f && tree.x <= 1.0f && tree.z >= 0.0f && tree.z <= 1.0f))
    {
        error = "'terrain-tree' takes a place x z from 0 to 1 across the terrain";
        return false;
    }
    if (!(tree.width > 0.0f && tree.height > 0.0f))
    {
        error = "'terrain-tree' takes a scale above 0";
        return false;
    }
    terrain.trees.push_back(tree);
    return true;
}
} // namespace

bool IsTerrainStatement(const std::string& word)
{
    // Keep this list in step with the dispatch in ParseTerrainStatement. That function treats any
    // word it does not test for as 'terrain-tree', so a new statement needs both an entry here and
    // a branch there.
    static const char* const kWords[] = {"terrain",        "terrain-heights",        "terrain-layer", "terrain-paint",
                                         "terrain-detail", "terrain-tree-prototype", "terrain-tree"};
    return std::find_if(std::begin(kWords), std::end(kWords), [&](const char* w) { return word == w; }) !=
           std::end(kWords);
}

bool ParseTerrainStatement(const std::vector<std::string>& words, std::vector<ComposedTerrain>& terrains,
                           std::string& error)
{
    // The complaint reads words[0], so the caller must pass at least one word.
    if (words.size() < 2)
    {
        error = "'" + words[0] + "' needs a terrain name";
        return false;
    }
    // Starts at 2 to pass over the statement word and the terrain name.
    Words in(words, 2);
    const std::string& statement = words[0];
    // Handled before the lookup because creation needs a name that does not exist yet, whereas the
    // other statements need one that does.
    if (statement == "terrain")
        return ParseCreation(in, terrains, words[1], error);
    ComposedTerrain* terrain = Find(terrains, words[1]);
    if (terrain == nullptr)
    {
        error = "no terrain '" + words[1] + "' (declare it with 'terrain' first)";
        return false;
    }
    if (statement == "terrain-heights")
        return ParseHeights(in, *terrain, error);
    if (statement == "terrain-layer")
        return ParseLayer(in, *terrain, error);
    if (statement == "terrain-paint")
        return ParsePaint(in, *terrain, error);
    if (statement == "terrain-detail")
    {
        std::array<float, 4> color{};
        if (!ParseColor(in, color, error))
            return false;
        terrain->detailColors.push_back(color);
        return true;
    }
    if (statement == "terrain-tree-prototype")
    {
        std::string prefab;
        if (!in.Word(prefab, error))
            return false;
        // Just the object's name is kept. It is resolved in BuildComposedTerrain, so the object
        // need not be known when this line is read.
        terrain->treePrefabs.push_back(prefab);
        return true;
    }
    return ParseTree(in, *terrain, error);
}

namespace
{
// A recursive-descent reader of height formulas.
class Formula
{
public:
    // Each precedence level has its own method, from loosest to tightest: Sum, Product, Power,
    // Unary, Primary. Each calls the next for its operands, and parentheses lead back to Sum.
    // Values are computed while reading; no tree is built, so a new x or z means reading the text
    // again.
    Formula(const std::string& text, float x, float z) : m_Text(text), m_X(x), m_Z(z) {}
    bool Evaluate(float& value, std::string& error)
    {
        value = Sum();
        Skip();
        // Text left over after a complete expression is a fault. In "2x" the number 2 is read, Sum
        // finds no operator and returns, and 'x' is reported; multiplication has to be written
        // "2*x".
        if (m_Fault.empty() && m_At != m_Text.size())
            m_Fault = "unexpected '" + m_Text.substr(m_At, 1) + "'";
        if (!m_Fault.empty())
            error = "height formula: " + m_Fault;
        return m_Fault.empty();
    }

private:
    void Skip()
    {
        // The cast matters: isspace and isalpha are undefined for negative values, which a plain
        // char can hold for non-ASCII bytes.
        while (m_At < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_At])))
            ++m_At;
    }
    bool Take(char c)
    {
        Skip();
        if (m_At < m_Text.size() && m_Text[m_At] == c)
        {
            ++m_At;
            return true;
        }
        return false;
    }
    // Looping instead of recursing makes operators of equal rank group from the left: "8-3-2" is
    // (8-3)-2 = 3. Product does the same for * and /.
    float Sum()
    {
        float value = Product();
        for (;;)
        {
            if (Take('+'))
                value += Product();
            else if (Take('-'))
                value -= Product();
            else
                return value;
        }
    }
    float Product()
    {
        float value = Power();
        for (;;)
        {
            if (Take('*'))
                value *= Power();
            else if (Take('/'))
                value /= Power();
            else
                return value;
        }
    }
    // The exponent recurses into Power, so powers group from the right: "2^3^2" is 2^9 = 512. The
    // base comes from Unary, so a leading minus binds tighter than ^ and "-2^2" is 4. The exponent
    // may have a sign as well: "2^-1" is 0.5.
    float Power()
    {
        const float base = Unary();
        return Take('^') ? std::pow(base, Power()) : base;
    }
    float Unary() { return Take('-') ? -Unary() : Primary(); }
    float Primary()
    {
        Skip();
        if (Take('('))
        {
            const float value = Sum();
            if (!Take(')'))
                Fail("')' expected");
            return value;
        }
        const size_t start = m_At;
        // Takes the longest run of letters, so "xz" is one unknown name, not x times z.
        while (m_At < m_Text.size() && std::isalpha(static_cast<unsigned char>(m_Text[m_At])))
            ++m_At;
        const std::string name = m_Text.substr(start, m_At - start);
        if (name == "x")
            return m_X;
        if (name == "z")
            return m_Z;
        // The name reader stops at anything but a letter, so a function added here needs a name
        // made of letters alone.
        static const std::map<std::string, float (*)(float)> kFunctions = {
            {"sin", [](float v) { return std::sin(v); }},
            {"cos", [](float v) { return std::cos(v); }},
            {"sqrt", [](float v) { return std::sqrt(v); }},
            {"abs", [](float v) { return std::fabs(v); }}};
        if (const auto function = kFunctions.find(name); function != kFunctions.end())
        {
            if (!Take('('))
                return Fail("'(' expected after " + name);
            const float argument = Sum();
            if (!Take(')'))
                Fail("')' expected");
            return function->second(argument);
        }
        if (!name.empty())
            return Fail("unknown name '" + name + "'");
        char* end = nullptr;
        // strtof reports through end where the number stopped. If end has not moved there was no
        // number; otherwise the cursor jumps to it.
        const float value = std::strtof(m_Text.c_str() + m_At, &end);
        if (end == m_Text.c_str() + m_At)
            return Fail(m_At < m_Text.size() ? "unexpected '" + m_Text.substr(m_At, 1) + "'" : "a value expected");
        m_At = size_t(end - m_Text.c_str());
        return value;
    }
    // Keeps the first fault and moves the cursor to the end of the text. From there Take finds
    // nothing, so the loops in Sum and Product finish and the calls unwind without exceptions.
    // Faults raised on the way out, such as a missing ')', do not replace the first. The 0
    // returned is a filler; Evaluate reports failure from m_Fault.
    float Fail(const std::string& fault)
    {
        if (m_Fault.empty())
            m_Fault = fault;
        m_At = m_Text.size();
        return 0.0f;
    }

    const std::string& m_Text;
    float m_X, m_Z;
    size_t m_At = 0;
    std::string m_Fault;
};

// Gives the heightmap its samples from the formula or the list. With neither, it succeeds and
// leaves the heightmap untouched. The heightmap must already have the terrain's resolution, as an
// n x n block is written.
bool FillHeights(const ComposedTerrain& terrain, TerrainData& data, std::string& error)
{
    const int n = terrain.resolution;
    std::vector<float> heights = terrain.heights;
    if (!terrain.heightFormula.empty())
    {
        heights.resize(size_t(n) * size_t(n));
        // Dividing by n - 1 puts the first sample at 0 and the last exactly at 1; with n = 33,
        // sample 16 lies at 0.5. Rows run along z: x = 2, z = 1 is stored at 1 x 33 + 2 = 35, the
        // same order as a height list.
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                if (!EvaluateHeightFormula(terrain.heightFormula, float(x) / float(n - 1), float(z) / float(n - 1),
                                           heights[size_t(z) * size_t(n) + size_t(x)], error))
                    return false;
    }
    return heights.empty() || data.GetHeightmap().SetHeights(0, 0, n, n, heights.data(), false);
}

// A terrain described without layers draws with one neutral layer: mid-grey
// albedo over every tile of the default size, so that it is lit like any
// grey surface instead of drawing black.
const std::vector<ComposedTerrain::Layer>& LayersOf(const ComposedTerrain& terrain)
{
    static const std::vector<ComposedTerrain::Layer> s_Neutral = {ComposedTerrain::Layer{{0.5f, 0.5f, 0.5f, 1}}};
    return terrain.layers.empty() ? s_Neutral : terrain.layers;
}

// Builds one weight per layer for each texel, with a texel's weights side by side. Every texel
// holds a single 1 and otherwise zeros, so its weights sum to 1 before and after painting.
void PaintLayers(const ComposedTerrain& terrain, SplatDatabase& splats)
{
    const int r = terrain.alphamapResolution;
    // Counted through LayersOf, like the prototypes in BuildComposedTerrain, so that the two
    // numbers agree. It is at least 1, which the fill with the first layer below needs.
    const size_t layers = LayersOf(terrain).size();
    std::vector<float> weights(size_t(r) * size_t(r) * layers, 0.0f);
    for (size_t p = 0; p < size_t(r) * size_t(r); ++p)
        weights[p * layers] = 1.0f;
    // Paints apply in the order they were stated, so where rectangles overlap the later one wins.
    for (const ComposedTerrain::Paint& paint : terrain.paints)
        for (int y = 0; y < r; ++y)
            for (int x = 0; x < r; ++x)
            {
                // A texel is tested by its centre. At 16 a side, a rectangle from 0 to 0.5 covers
                // columns 0 to 7: column 7 has its centre at 7.5 / 16 = 0.469, column 8 at 0.531.
                // A rectangle that contains no centre paints nothing.
                const float u = (float(x) + 0.5f) / float(r), v = (float(y) + 0.5f) / float(r);
                if (u < paint.rect[0] || u > paint.rect[2] || v < paint.rect[1] || v > paint.rect[3])
                    continue;
                float* texel = &weights[(size_t(y) * size_t(r) + size_t(x)) * layers];
                // Clearing first makes the paint replace the texel's earlier layer instead of
                // blending with it.
                std::fill(texel, texel + layers, 0.0f);
                texel[paint.layer] = 1.0f;
            }
    splats.SetAlphamaps(0, 0, r, r, weights.data());
}
} // namespace

bool EvaluateHeightFormula(const std::string& formula, float x, float z, float& value, std::string& error)
{
    return Formula(formula, x, z).Evaluate(value, error);
}

TerrainData* BuildComposedTerrain(const ComposedTerrain& terrain, const ComposedTerrainContext& context,
                                  std::string& error)
{
    TerrainData* data = Object::Produce<TerrainData>();
    data->Reset();
    data->SetName(terrain.name.c_str());
    // Handed over before any step that can fail. The context owns the data from here on, so the
    // early returns of null below do not delete it; it stays with the context.
    context.add(data);
    Heightmap& heightmap = data->GetHeightmap();
    heightmap.SetResolution(terrain.resolution);
    heightmap.SetSize(Vector3f(terrain.size[0], terrain.size[1], terrain.size[2]));
    if (!FillHeights(terrain, *data, error))
        return nullptr;

    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetAlphamapResolution(terrain.alphamapResolution);
    splats.SetBaseMapResolution(terrain.baseMapResolution);
    std::vector<SplatPrototype> layers;
    for (const ComposedTerrain::Layer& layer : LayersOf(terrain))
    {
        SplatPrototype prototype;
        const auto& c = layer.color;
        prototype.texture = context.solidTexture(ColorRGBA(c[0], c[1], c[2], c[3]));
        prototype.tileSize = Vector2f(layer.tileSize[0], layer.tileSize[1]);
        layers.push_back(prototype);
    }
    // The resolution and the prototypes are set before the alpha textures are fetched and painted,
    // since PaintLayers writes weights for exactly that resolution and layer count.
    splats.SetSplatPrototypes(layers);
    for (const PPtr<Texture2D>& alpha : splats.GetAlphaTextures())
        context.add(alpha.Resolve());
    PaintLayers(terrain, splats);

    std::vector<DetailPrototype> details;
    for (const auto& c : terrain.detailColors)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = context.solidTexture(ColorRGBA(c[0], c[1], c[2], c[3]));
        data->GetDetailDatabase().GetPreloadTextureAtlasData().push_back(prototype.prototypeTexture);
        details.push_back(prototype);
    }
    data->GetDetailDatabase().SetDetailPrototypes(details);

    std::vector<TreePrototype> prototypes;
    for (const std::string& name : terrain.treePrefabs)
    {
        TreePrototype prototype;
        prototype.prefab = context.findObject(name);
        // An unknown object ends the build. Skipping it would shift the later prototypes down by
        // one, and the trees' indices would then point at the wrong kinds.
        if (prototype.prefab.IsNull())
        {
            error = "terrain '" + terrain.name + "': no object '" + name + "' to be a tree prototype";
            return nullptr;
        }
        prototypes.push_back(prototype);
    }
    // Stored as they are: the prototypes' render records (billboard materials
    // and the check of the trees' shaders) are the player's to build, with a
    // device to check the shaders against.
    data->GetTreeDatabase().GetPrototypes().assign(prototypes.begin(), prototypes.end());
    // Runs after the prototypes are in place, because each instance refers to one by index.
    // Positions stay fractions of the terrain from 0 to 1, and y is passed as 0 since a
    // description gives no height for a tree.
    for (const ComposedTerrain::Tree& tree : terrain.trees)
    {
        TreeInstance instance;
        instance.position = Vector3f(tree.x, 0, tree.z);
        instance.widthScale = tree.width;
        instance.heightScale = tree.height;
        instance.index = tree.prototype;
        if (!data->AddTree(instance))
        {
            error = "terrain '" + terrain.name + "': a tree of prototype " + std::to_string(tree.prototype) +
                    " it does not have";
            return nullptr;
        }
    }
    return data;
}

SpeedTreeWindAsset* BuildComposedTreeWind(const std::string& object, const std::vector<float>& values,
                                          std::string& error)
{
    // The count is tested first, so the three elements are read only if they exist. Zero is
    // accepted and NaN refused, and nothing has been created yet when this fails.
    if (values.size() != 3 || !(values[0] >= 0 && values[1] >= 0 && values[2] >= 0))
    {
        error = "'" + object + "': tree-wind takes a global height and two responses, none below 0";
        return nullptr;
    }
    // Unlike the terrain data, this asset is not passed to a context here; the caller receives it
    // and has to see to its ownership.
    SpeedTreeWindAsset* asset = Object::Produce<SpeedTreeWindAsset>();
    asset->SetName((object + " Wind").c_str());
    SParams& params = asset->GetWind().m_sParams;
    params.m_fGlobalHeight = values[0];
    params.m_fStrengthResponse = values[1];
    params.m_fDirectionResponse = values[2];
    return asset;
}
