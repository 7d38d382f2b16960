#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class GameObject;
class Object;
class SpeedTreeWindAsset;
class TerrainData;
class Texture2D;
struct ColorRGBA;

// A terrain data asset as a description gives it:
//   terrain <name> resolution <n> size <x> <y> <z> [alphamap <r>] [base-map <b>]
//   terrain-heights <name> formula "<expression in x and z>"   (x, z from 0 to 1; the result a normalised height)
//   terrain-heights <name> list <h>...                          (n x n normalised heights, rows along z)
//   terrain-layer <name> color r g b a tile <w> <h>             (a splat layer of a solid texture)
//   terrain-paint <name> <layer> <x0> <z0> <x1> <z1>            (that layer's full weight over the rectangle)
//   terrain-detail <name> color r g b a                         (a grass layer of a solid texture)
//   terrain-tree-prototype <name> <object>                      (a tree kind: an object of the scene)
//   terrain-tree <name> <prototype> <x> <z> [scale <w> <h>]     (a tree, seated on the ground)
// Objects take one with "terrain-data <name>" (the data of their TerrainCollider and Terrain).
struct ComposedTerrain
{
    struct Layer
    {
        std::array<float, 4> color{1, 1, 1, 1};
        float tileSize[2] = {15, 15};
    };
    struct Paint
    {
        int layer = 0;
        float rect[4] = {0, 0, 1, 1};
    };
    struct Tree
    {
        int prototype = 0;
        float x = 0, z = 0, width = 1, height = 1;
    };

    std::string name;
    int resolution = 33;
    float size[3] = {32, 10, 32};
    int alphamapResolution = 16;
    int baseMapResolution = 16;
    std::string heightFormula;
    std::vector<float> heights;
    std::vector<Layer> layers;
    std::vector<Paint> paints;
    std::vector<std::array<float, 4>> detailColors;
    std::vector<std::string> treePrefabs;
    std::vector<Tree> trees;
};

// Whether the statement is one of the terrain statements above (then false
// with a complaint in error when it cannot be read).
bool IsTerrainStatement(const std::string& word);
bool ParseTerrainStatement(const std::vector<std::string>& words, std::vector<ComposedTerrain>& terrains,
                           std::string& error);

// The value of a height formula: numbers, x and z, + - * / ^, parentheses
// and sin, cos, sqrt, abs; false with the complaint for a text that is not one.
bool EvaluateHeightFormula(const std::string& formula, float x, float z, float& value, std::string& error);

// What building a terrain needs from the scene being written.
struct ComposedTerrainContext
{
    std::function<Texture2D*(const ColorRGBA&)> solidTexture;  // written into the scene's file
    std::function<GameObject*(const std::string&)> findObject; // an object of the scene by name
    std::function<void(Object*)> add;                          // writes the object and owns it
};

// The asset, written with its alpha textures through the context; null with the complaint.
TerrainData* BuildComposedTerrain(const ComposedTerrain& terrain, const ComposedTerrainContext& context,
                                  std::string& error);

// The wind asset of a tree kind, named "<object> Wind": the object word
//   tree-wind <global height> <strength response> <direction response>
// gives those parameters, every other one its stock value; the object's Tree
// names the asset. Null with the complaint for a height or response below 0.
SpeedTreeWindAsset* BuildComposedTreeWind(const std::string& object, const std::vector<float>& values,
                                          std::string& error);
