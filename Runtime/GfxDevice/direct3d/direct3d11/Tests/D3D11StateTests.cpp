// The Direct3D 11 device's state translation: blend, depth-stencil,
// rasterizer and sampler descriptions, and their objects made once a key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11States.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

TEST(D3D11StateTest, BlendTargetsTranslateAndReplacingTurnsBlendingOff)
{
    BlendStateDesc replace;
    // A default description replaces the target, so blending is off while all four channels are
    // still written.
    D3D11_BLEND_DESC made = BuildD3D11BlendDesc(replace, true, true);
    EXPECT_FALSE(made.RenderTarget[0].BlendEnable);
    EXPECT_EQ(made.RenderTarget[0].RenderTargetWriteMask, D3D12_COLOR_WRITE_ENABLE_ALL);

    // Source alpha / one minus source alpha, red and alpha written.
    BlendStateDesc alpha;
    // The values are the write mask, the two colour factors, the two alpha factors and the
    // operations. Factors 5 and 10 are source alpha and one minus source alpha; 3 and 6 are the
    // colour factors given for alpha, where Direct3D does not accept colour ones.
    alpha.rt[0] = {9, 5, 10, 3, 6, 0, 0, 0};
    made = BuildD3D11BlendDesc(alpha, true, true);
    const D3D11_RENDER_TARGET_BLEND_DESC& t = made.RenderTarget[0];
    EXPECT_TRUE(t.BlendEnable);
    EXPECT_EQ(t.SrcBlend, D3D12_BLEND_SRC_ALPHA);
    EXPECT_EQ(t.DestBlend, D3D12_BLEND_INV_SRC_ALPHA);
    // Colour factors become their alpha counterparts for alpha.
    EXPECT_EQ(t.SrcBlendAlpha, D3D12_BLEND_SRC_ALPHA);
    EXPECT_EQ(t.DestBlendAlpha, D3D12_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(t.RenderTargetWriteMask, D3D12_COLOR_WRITE_ENABLE_RED | D3D12_COLOR_WRITE_ENABLE_ALPHA);

    // Logic (5..20) and advanced (21..35) operations blend with add.
    for (uint8_t op : {uint8_t(4), uint8_t(5), uint8_t(20), uint8_t(35)})
    {
        // The operations tried are 4, the last before the logic range, both ends of that range,
        // and the last advanced one. Only 4 keeps an equation of its own, max.
        BlendStateDesc odd;
        odd.rt[0].blendOp = op;
        EXPECT_EQ(BuildD3D11BlendDesc(odd, true, true).RenderTarget[0].BlendOp,
                  op == 4 ? D3D12_BLEND_OP_MAX : D3D12_BLEND_OP_ADD)
            << int(op);
    }
    // Separate targets and alpha to coverage need the flag and the device.
    alpha.flags = 3;
    // Flag 1 asks for separate targets and flag 2 for alpha to coverage, so 3 asks for both. The
    // two booleans say whether the device has them, and without them the requests are dropped, not
    // refused.
    EXPECT_TRUE(BuildD3D11BlendDesc(alpha, true, true).IndependentBlendEnable);
    EXPECT_TRUE(BuildD3D11BlendDesc(alpha, true, true).AlphaToCoverageEnable);
    EXPECT_FALSE(BuildD3D11BlendDesc(alpha, false, false).IndependentBlendEnable);
    EXPECT_FALSE(BuildD3D11BlendDesc(alpha, false, false).AlphaToCoverageEnable);
}

TEST(D3D11StateTest, LogicOperationsTakeTheirOwnPathOnlyWhereTheDeviceHasThem)
{
    // The table, end to end and in the middle.
    const std::pair<uint8_t, D3D11_LOGIC_OP> table[] = {{5, D3D11_LOGIC_OP_CLEAR},
                                                        {9, D3D11_LOGIC_OP_NOOP},
                                                        {14, D3D11_LOGIC_OP_NOR},
                                                        {15, D3D11_LOGIC_OP_XOR},
                                                        {20, D3D11_LOGIC_OP_OR_INVERTED}};
    // Operation 5 is the first of the table and 20 the last, so a shift by one would show at
    // either end.
    for (const auto& [op, logic] : table)
        EXPECT_EQ(GetD3D11LogicOp(op), logic) << int(op);

    // Flag 2 is alpha to coverage alone, which may go with a logic operation; flag 1, separate
    // targets, may not.
    BlendStateDesc xorDesc;
    xorDesc.rt[0].blendOp = 15;
    xorDesc.rt[0].writeMask = 0x8 | 0x1;
    xorDesc.flags = 2;
    // Taken only with the capability, without separate targets, for 5 to 20.
    EXPECT_TRUE(UsesD3D11LogicOp(xorDesc, true));
    EXPECT_FALSE(UsesD3D11LogicOp(xorDesc, false));
    BlendStateDesc separate = xorDesc;
    separate.flags = 1;
    EXPECT_FALSE(UsesD3D11LogicOp(separate, true));
    // 4 and 21 are the neighbours of the range 5 to 20, so both of its limits are checked, and 35
    // is the far end of the advanced operations.
    for (uint8_t op : {uint8_t(4), uint8_t(21), uint8_t(35)})
    {
        BlendStateDesc other;
        other.rt[0].blendOp = op;
        EXPECT_FALSE(UsesD3D11LogicOp(other, true)) << int(op);
    }

    // Target 0 applies the operation unblended with its write mask; alpha to
    // coverage from 10.0 only; nothing else is set.
    D3D11_BLEND_DESC1 made = BuildD3D11LogicBlendDesc(xorDesc, true);
    EXPECT_TRUE(made.AlphaToCoverageEnable);
    EXPECT_FALSE(made.IndependentBlendEnable);
    EXPECT_FALSE(made.RenderTarget[0].BlendEnable);
    EXPECT_TRUE(made.RenderTarget[0].LogicOpEnable);
    EXPECT_EQ(made.RenderTarget[0].LogicOp, D3D11_LOGIC_OP_XOR);
    EXPECT_EQ(made.RenderTarget[0].RenderTargetWriteMask,
              D3D12_COLOR_WRITE_ENABLE_RED | D3D12_COLOR_WRITE_ENABLE_ALPHA);
    // Direct3D's blend factors start at 1, so 0 shows that the factor was left unset and not
    // translated.
    EXPECT_EQ(made.RenderTarget[0].SrcBlend, 0);
    EXPECT_FALSE(made.RenderTarget[1].LogicOpEnable);
    // Here the second argument stands for a device below 10.0, which loses alpha to coverage
    // although the description asks for it.
    EXPECT_FALSE(BuildD3D11LogicBlendDesc(xorDesc, false).AlphaToCoverageEnable);
}

TEST(D3D11StateTest, DepthStencilKeysMirrorUnderReversedDepthAndSwapFlippedFaces)
{
    struct Case
    {
        uint8_t function;
        bool reverse;
        D3D11_COMPARISON_FUNC expected;
    };
    // Reversed depth turns less-equal (4) into greater-equal, less (2) into greater and
    // greater-equal (7) into less-equal, while equal (3) has no mirror and stays. Function 0
    // passes always, yet the depth test remains enabled.
    const Case cases[] = {{4, true, D3D12_COMPARISON_FUNC_GREATER_EQUAL}, {2, true, D3D12_COMPARISON_FUNC_GREATER},
                          {7, true, D3D12_COMPARISON_FUNC_LESS_EQUAL},    {3, true, D3D12_COMPARISON_FUNC_EQUAL},
                          {4, false, D3D12_COMPARISON_FUNC_LESS_EQUAL},   {0, false, D3D12_COMPARISON_FUNC_ALWAYS}};
    for (const Case& c : cases)
    {
        DepthStateDesc depth;
        depth.depthFunc = c.function;
        const D3D11_DEPTH_STENCIL_DESC desc =
            BuildD3D11DepthStencilDesc(MakeD3D11DepthStencilKey(&depth, nullptr, false, c.reverse));
        EXPECT_TRUE(desc.DepthEnable);
        EXPECT_EQ(desc.DepthFunc, c.expected) << int(c.function) << c.reverse;
        EXPECT_FALSE(desc.StencilEnable);
    }
    // Without a depth description the test is off, unlike with function 0 above.
    EXPECT_FALSE(BuildD3D11DepthStencilDesc(MakeD3D11DepthStencilKey(nullptr, nullptr, false, false)).DepthEnable);

    // Front: equal, replace on pass; back: never, invert on fail.
    StencilStateDesc stencil;
    // The two faces differ in function and operations, so a swap or a mix of them cannot go
    // unnoticed.
    stencil.enabled = 1;
    stencil.frontFunc = 3;
    stencil.frontPass = 2;
    stencil.backFunc = 1;
    stencil.backFail = 5;
    D3D11_DEPTH_STENCIL_DESC desc =
        BuildD3D11DepthStencilDesc(MakeD3D11DepthStencilKey(nullptr, &stencil, false, false));
    EXPECT_TRUE(desc.StencilEnable);
    EXPECT_EQ(desc.FrontFace.StencilFunc, D3D12_COMPARISON_FUNC_EQUAL);
    EXPECT_EQ(desc.FrontFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
    EXPECT_EQ(desc.BackFace.StencilFunc, D3D12_COMPARISON_FUNC_NEVER);
    EXPECT_EQ(desc.BackFace.StencilFailOp, D3D12_STENCIL_OP_INVERT);
    // With flipped winding the API sees the front face as the back one. The faces therefore trade
    // places whole, function and operations together: never moves to the front and replace to the
    // back.
    desc = BuildD3D11DepthStencilDesc(MakeD3D11DepthStencilKey(nullptr, &stencil, true, false));
    EXPECT_EQ(desc.FrontFace.StencilFunc, D3D12_COMPARISON_FUNC_NEVER);
    EXPECT_EQ(desc.BackFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
}

TEST(D3D11StateTest, RasterKeysTakeTheDeviceSwitches)
{
    RasterStateDesc back;
    back.depthBias = 2;
    back.slopeScaledDepthBias = 1.5f;
    D3D11RasterSwitches switches;
    // The global bias is added to the description's and the sum cut to an integer: 2 + 1.7 = 3.7
    // gives 3. The global slope is left at its default, so the slope stays 1.5.
    switches.globalDepthBias = 1.7f;
    D3D11RasterKey key = MakeD3D11RasterKey(back, switches);
    EXPECT_EQ(key.depthBias, 3);
    EXPECT_FLOAT_EQ(key.slopeBias, 1.5f);
    D3D11_RASTERIZER_DESC desc;
    // Building reports failure through its result, so the description is to be read only after it
    // succeeded.
    ASSERT_TRUE(BuildD3D11RasterizerDesc(key, desc));
    EXPECT_EQ(desc.CullMode, D3D11_CULL_BACK);
    EXPECT_EQ(desc.FillMode, D3D11_FILL_SOLID);
    EXPECT_TRUE(desc.DepthClipEnable);

    // Reversed depth negates bias and slope; inverted winding flips the
    // culled face; a forced mode of -1 leaves the description's.
    switches.reverseZ = true;
    // Both switches change at once but touch different fields: the sign of bias and slope, and the
    // culled face. The bias of 3.7 comes out as -3, cut toward 0 as before.
    switches.invertedWinding = true;
    key = MakeD3D11RasterKey(back, switches);
    EXPECT_EQ(key.depthBias, -3);
    EXPECT_FLOAT_EQ(key.slopeBias, -1.5f);
    ASSERT_TRUE(BuildD3D11RasterizerDesc(key, desc));
    EXPECT_EQ(desc.CullMode, D3D11_CULL_FRONT);
    // With cull off the inverted winding does not change the key.
    switches.forcedCullMode = 0;
    // The forced mode replaces the description's back culling. With no face to cull, winding has
    // no effect, and a key that still carried it would make a second identical object.
    const D3D11RasterKey off = MakeD3D11RasterKey(back, switches);
    switches.invertedWinding = false;
    const D3D11RasterKey offUnflipped = MakeD3D11RasterKey(back, switches);
    EXPECT_EQ(off.cullMode, 0);
    // Compares the bytes of the keys, padding included, so a key must be filled completely and not
    // field by field over leftovers.
    EXPECT_EQ(memcmp(&off, &offUnflipped, sizeof(off)), 0);

    // A cull mode outside 0 to 2 is logged.
    RasterStateDesc odd;
    // 3 is the first value past the valid ones. Making the key accepts it; the building of the
    // description refuses it and logs.
    odd.cullMode = 3;
    LogCapture log;
    EXPECT_FALSE(BuildD3D11RasterizerDesc(MakeD3D11RasterKey(odd, D3D11RasterSwitches()), desc));
    EXPECT_EQ(log.Count("Unsupported cull mode!"), 1u);
}

TEST(D3D11StateTest, SamplersKeepTheComparisonFilterOverAnisotropy)
{
    struct Case
    {
        D3D11SamplerKey key;
        D3D11_FILTER filter;
    };
    // A key holds mip bias, filter mode, wrap, anisotropy and flags. Flag 2 asks for comparison
    // and 4 suppresses it, so flags 6 with anisotropy 8 falls through to the anisotropic filter.
    // Anisotropy 0 or 1 leaves the filter mode to decide: 2 is linear between mips, 1 takes the
    // nearest mip.
    const Case cases[] = {
        {{0.0f, 2, 0, 8, 2}, D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT},
        {{0.0f, 0, 0, 8, 2}, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT},
        {{0.0f, 1, 0, 8, 6}, D3D12_FILTER_ANISOTROPIC},
        {{0.0f, 2, 0, 1, 0}, D3D12_FILTER_MIN_MAG_MIP_LINEAR},
        {{0.0f, 1, 0, 0, 0}, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildD3D11SamplerDesc(c.key, 3).Filter, c.filter) << int(c.key.filterMode) << int(c.key.flags);
    // Below 9.3 no anisotropic filtering; below 10.0 the comparison is
    // less-equal.
    const D3D11SamplerKey anisotropic = {0.5f, 1, 1, 8, 0};
    // The second argument is the device's level in steps: 1 lies below 9.3, 2 below 10.0, and 3
    // from 10.0 up.
    EXPECT_EQ(BuildD3D11SamplerDesc(anisotropic, 1).Filter, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT);
    EXPECT_EQ(BuildD3D11SamplerDesc(anisotropic, 2).ComparisonFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
    const D3D11_SAMPLER_DESC desc = BuildD3D11SamplerDesc(anisotropic, 3);
    // The comparison function is filled in although the filter does not compare, and it depends on
    // the level alone here: less-equal for level 2, greater for 3.
    EXPECT_EQ(desc.ComparisonFunc, D3D12_COMPARISON_FUNC_GREATER);
    EXPECT_EQ(desc.AddressU, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(desc.MaxAnisotropy, 8u);
    EXPECT_FLOAT_EQ(desc.MipLODBias, 0.5f);
}

// The objects on a layer device: one per distinct key.
TEST(D3D11StateChild, DISABLED_Objects)
{
    D3D11ChildLayerDevice child;
    ID3D11Device* device = child.device;
    ASSERT_NE(device, nullptr);
    {
        // The inner block destroys the state objects before the child device goes, so that the
        // device's last release can reach 0, as the parent expects.
        D3D11StateObjects objects(device);
        BlendStateDesc additive;
        // A destination factor of one keeps the target's colour, so blending must come out
        // enabled, unlike for the default description.
        additive.rt[0].dstBlend = 1;
        const D3D11BlendRecord* first = objects.GetBlend(additive, true, true);
        const D3D11BlendRecord* again = objects.GetBlend(additive, true, true);
        BlendStateDesc replace;
        // The first record is still used after this call, so adding a record must not move those
        // already handed out.
        const D3D11BlendRecord* other = objects.GetBlend(replace, true, true);
        D3D11_BLEND_DESC made = {};
        if (first->object != nullptr)
            first->object->GetDesc(&made);
        // Reads as same record for the same description, another for a different one, object made,
        // then the number of records and the blend switch. The expected "111 2 1" means that three
        // requests made two records.
        ReportGLChildValue("blend", std::to_string(first == again) + std::to_string(first != other) +
                                        std::to_string(first->object != nullptr) + " " +
                                        std::to_string(objects.GetBlendCount()) + " " +
                                        std::to_string(made.RenderTarget[0].BlendEnable));
        // Flags 3 with anisotropy 8 would qualify for both filters, and the comparison must win. A
        // zeroed description is reported if no sampler was made.
        const D3D11SamplerKey shadow = {0.0f, 2, 1, 8, 3};
        ID3D11SamplerState* sampler = objects.GetSampler(shadow, 3);
        D3D11_SAMPLER_DESC samplerDesc = {};
        if (sampler != nullptr)
            sampler->GetDesc(&samplerDesc);
        ReportGLChildValue("sampler", std::to_string(sampler == objects.GetSampler(shadow, 3)) + " " +
                                          std::to_string(samplerDesc.Filter));
        RasterStateDesc odd;
        odd.cullMode = 7;
        // The cull mode cannot be translated, so the cache must answer with null and not with some
        // default object.
        ReportGLChildValue("oddCull",
                           objects.GetRasterizer(MakeD3D11RasterKey(odd, D3D11RasterSwitches())) == nullptr ? 1 : 0);
        // A logic operation on the logic path: a Direct3D 11.1 object that
        // keeps it; without the capability it blends with add.
        BlendStateDesc logic;
        logic.rt[0].blendOp = 15;
        // The fourth argument tells the cache that the device has logic operations; the calls
        // above leave it at its default.
        const D3D11BlendRecord* logical = objects.GetBlend(logic, true, true, true);
        // The 11.0 description has no field for the logic operation, so the 11.1 interface is
        // needed to read it back. If the query fails, the zeroed description makes the parent's
        // check fail.
        ID3D11BlendState1* logical1 = nullptr;
        D3D11_BLEND_DESC1 logicDesc = {};
        if (logical->object != nullptr && SUCCEEDED(logical->object->QueryInterface(
                                              SORVI_IID(ID3D11BlendState1), reinterpret_cast<void**>(&logical1))))
        {
            logical1->GetDesc1(&logicDesc);
            logical1->Release();
        }
        // A second cache, so the record already made for this same description on the logic path
        // cannot be the answer here.
        D3D11StateObjects plain(device);
        const D3D11BlendRecord* added = plain.GetBlend(logic, true, true, false);
        D3D11_BLEND_DESC addedDesc = {};
        if (added->object != nullptr)
            added->object->GetDesc(&addedDesc);
        ReportGLChildValue("logic", std::to_string(logicDesc.RenderTarget[0].LogicOpEnable) + " " +
                                        std::to_string(logicDesc.RenderTarget[0].LogicOp) + " " +
                                        std::to_string(logicDesc.RenderTarget[0].BlendEnable) + " " +
                                        std::to_string(addedDesc.RenderTarget[0].BlendOp));
        // The layer refuses a logic operation beside blending or off target 0.
        ID3D11Device1* device1 = nullptr;
        std::string refusals;
        if (SUCCEEDED(device->QueryInterface(SORVI_IID(ID3D11Device1), reinterpret_cast<void**>(&device1))))
        {
            // Both refused descriptions start from the valid one and break a single rule, so the
            // refusal can be put down to that rule.
            D3D11_BLEND_DESC1 bad = BuildD3D11LogicBlendDesc(logic, true);
            bad.RenderTarget[0].BlendEnable = TRUE;
            ID3D11BlendState1* refused = nullptr;
            refusals += std::to_string(device1->CreateBlendState1(&bad, &refused) == E_INVALIDARG);
            bad = BuildD3D11LogicBlendDesc(logic, true);
            // With separate targets on, target 1 gets the same logic operation as target 0, which
            // breaks the rule that only target 0 may have one.
            bad.IndependentBlendEnable = TRUE;
            bad.RenderTarget[1] = bad.RenderTarget[0];
            refusals += std::to_string(device1->CreateBlendState1(&bad, &refused) == E_INVALIDARG);
            device1->Release();
        }
        // Each refusal adds a 1, so "11" is expected. Without the 11.1 device the text stays empty
        // and the check fails.
        ReportGLChildValue("logicRefusals", refusals);
        // Zeroed first, so a failed query also reports 0, no logic operations.
        D3D11_FEATURE_DATA_D3D11_OPTIONS options = {};
        device->CheckFeatureSupport(D3D11_FEATURE_D3D11_OPTIONS, &options, sizeof(options));
        ReportGLChildValue("logicOption", options.OutputMergerLogicOp);
        DepthStateDesc depth;
        ID3D11DepthStencilState* depthState =
            objects.GetDepthStencil(MakeD3D11DepthStencilKey(&depth, nullptr, false, false));
        ReportGLChildValue("depth", depthState != nullptr ? 1 : 0);
    }
}

TEST(D3D11StateTest, EqualDescriptionsShareOneLayerObject)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11StateChild.DISABLED_Objects", D3D12Environment("states"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    EXPECT_EQ(r.Get("blend"), "111 2 1");
    // A comparison sampler of anisotropy 8 keeps its comparison filter (the
    // suppression bit off: flags 3 is mip maps and comparison).
    EXPECT_EQ(r.Get("sampler"), "1 " + std::to_string(D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT));
    EXPECT_EQ(r.Get("oddCull"), "1");
    EXPECT_EQ(r.Get("depth"), "1");
    // The logic path's object keeps XOR unblended; off the path, add.
    EXPECT_EQ(r.Get("logic"), "1 " + std::to_string(D3D11_LOGIC_OP_XOR) + " 0 " + std::to_string(D3D12_BLEND_OP_ADD));
    EXPECT_EQ(r.Get("logicRefusals"), "11");
    // vkd3d draws no logic operation, so the layer offers none.
    EXPECT_EQ(r.Get("logicOption"), "0");
    // A count of 0 at the device's last release shows that no state object or interface query left
    // a reference behind.
    EXPECT_EQ(r.Get("lastRelease"), "0");
}

// The device's handles: equal descriptions give the same handle and one
// layer object, bound at once.
TEST(D3D11StateChild, DISABLED_Device)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    BlendStateDesc alpha;
    alpha.rt[0].srcBlend = 5;
    alpha.rt[0].dstBlend = 10;
    // The two equal requests must give one handle and the default description another, so together
    // with the objects behind them two blend records exist at the end.
    DeviceBlendState* first = device.CreateBlendState(alpha);
    DeviceBlendState* again = device.CreateBlendState(alpha);
    DeviceBlendState* other = device.CreateBlendState(BlendStateDesc());
    device.SetBlendState(first);
    DepthStateDesc depth;
    RasterStateDesc raster;
    // The depth and raster states are each created twice within the comparison itself, which is
    // enough since only the identity of the handles matters. The expected "1111 2" ends with the
    // count of blend records.
    ReportGLChildValue("handles",
                       std::to_string(first == again) + std::to_string(first != other) +
                           std::to_string(device.CreateDepthState(depth) == device.CreateDepthState(depth)) +
                           std::to_string(device.CreateRasterState(raster) == device.CreateRasterState(raster)) + " " +
                           std::to_string(device.GetStateObjects().GetBlendCount()));
}

TEST(D3D11StateTest, TheDeviceGivesEqualDescriptionsOneHandle)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11StateChild.DISABLED_Device", D3D12Environment("device"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // Checked first and as an assertion: without a device the child returns before reporting its
    // values, and the comparisons below would only repeat that failure.
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("handles"), "1111 2");
    EXPECT_EQ(r.Get("cleaned"), "1");
}

// The global depth bias a pass sets (the shadow casters' 1, 1) joins the
// raster state's own in the rasterizer a draw binds, mirrored under reversed
// depth, until it is cleared.
TEST(D3D11StateChild, DISABLED_GlobalDepthBias)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    RasterStateDesc raster;
    raster.depthBias = 2;
    raster.slopeScaledDepthBias = 0.5f;
    // Builds the key anew from the device's current switches at each call, so the effect of the
    // global bias can be read before, during and after it is set.
    auto key = [&]()
    {
        const D3D11RasterKey k = MakeD3D11RasterKey(raster, device.GetRasterSwitches());
        return std::to_string(k.depthBias) + "," + std::to_string(k.slopeBias);
    };
    const std::string plain = key();
    device.SetGlobalDepthBias(1.0f, 1.0f);
    const std::string biased = key();
    // Clearing means setting both to 0; the third key must then equal the first.
    device.SetGlobalDepthBias(0.0f, 0.0f);
    // The reversed depth capability is reported too, because the signs expected by the parent hold
    // only when it is on.
    ReportGLChildValue("bias", plain + " " + biased + " " + key() + " " +
                                   std::to_string(GetGraphicsCaps().usesReverseZ ? 1 : 0));
}

TEST(D3D11StateTest, AGlobalDepthBiasReachesTheDrawsRasterizer)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11StateChild.DISABLED_GlobalDepthBias", D3D12Environment("bias"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    // Feature level 11.0 draws with reversed depth: the biases are negated.
    EXPECT_EQ(r.Get("bias"), "-2,-0.500000 -3,-1.500000 -2,-0.500000 1") << r.output;
}

TEST(D3D11StateTest, RectanglesMirrorAgainstTheTargetHeight)
{
    struct Case
    {
        RectInt rect;
        int32_t height;
        RectInt mirrored;
    };
    // The mirrored y is height - y - rectangle height: 200 - 0 - 50 = 150. For y 180 and height 40
    // that is -20, so the part outside is cut and 20 rows remain from 0. A rectangle wholly
    // outside ends with height 0, not a negative one, and a full-height one is unchanged.
    const Case cases[] = {
        {{0, 0, 100, 50}, 200, {0, 150, 100, 50}},
        {{0, 180, 10, 40}, 200, {0, 0, 10, 20}},
        {{5, 0, 10, 200}, 200, {5, 0, 10, 200}},
        {{0, 250, 10, 10}, 200, {0, 0, 10, 0}},
    };
    for (const Case& c : cases)
    {
        const RectInt m = MirrorD3D11Rect(c.rect, c.height);
        EXPECT_EQ(m.x, c.mirrored.x);
        EXPECT_EQ(m.y, c.mirrored.y) << c.rect.y;
        EXPECT_EQ(m.width, c.mirrored.width);
        EXPECT_EQ(m.height, c.mirrored.height) << c.rect.y;
    }
}

// The device's viewport and scissor: mirrored into its back buffer, as set
// into a render texture; the getters answer what was set.
TEST(D3D11StateChild, DISABLED_Viewport)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    // No window is given, so the back buffer exists only by its size. Its height of 200 is what
    // the rectangles are mirrored against.
    const SwapChainParams headless = {nullptr, 0, 100, 200, 100, 200};
    int32_t values[3] = {};
    device.SetWindowSwapChain(&headless, values);
    auto text = [](const RectInt& r)
    {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    };
    // The same rectangles as the first two rows of the mirroring test, so the values applied to
    // the back buffer must match that table. The scissor reaches past the bottom edge and shows
    // the cutting as well.
    const RectInt viewport = {0, 0, 100, 50};
    const RectInt scissor = {0, 180, 10, 40};
    device.SetViewport(&viewport);
    device.SetScissorRect(&scissor);
    RectInt asked;
    // Must return the rectangle as the caller set it; callers that save and restore the viewport
    // would otherwise mirror it twice.
    device.GetViewport(&asked);
    ReportGLChildValue("backBuffer", text(device.GetAppliedViewport()) + " " + text(device.GetAppliedScissorRect()) +
                                         " " + text(asked) + " " + std::to_string(device.IsScissorEnabled()));
    // The texture is 64 high, yet both rectangles reach beyond 64 in some direction. Their coming
    // back unchanged shows that they are neither mirrored nor cut here.
    RenderSurfaceHandle texture = device.CreateRenderColorSurface(DeviceTextureId{30}, 64, 64, 1, 1, 2, 0, 0);
    RenderTargetSetup setup = {};
    setup.color[0] = texture.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(&setup);
    // Set again after the change of target, so that both rectangles are applied with the render
    // texture bound and not carried over from the back buffer.
    device.SetViewport(&viewport);
    device.SetScissorRect(&scissor);
    // Disabling clears the switch but leaves the applied rectangle, so the parent still expects
    // 0,180,10,40 beside the 0.
    device.DisableScissor();
    ReportGLChildValue("texture", text(device.GetAppliedViewport()) + " " + text(device.GetAppliedScissorRect()) + " " +
                                      std::to_string(device.IsScissorEnabled()));
    device.DestroyRenderSurface(&texture);
}

TEST(D3D11StateTest, TheBackBuffersViewportAndScissorAreMirrored)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11StateChild.DISABLED_Viewport", D3D12Environment("viewport"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    // In order: applied viewport, applied scissor, the viewport as asked for, and the scissor
    // switch, which setting a scissor rectangle has turned on.
    EXPECT_EQ(r.Get("backBuffer"), "0,150,100,50 0,0,10,20 0,0,100,50 1");
    EXPECT_EQ(r.Get("texture"), "0,0,100,50 0,180,10,40 0");
}
