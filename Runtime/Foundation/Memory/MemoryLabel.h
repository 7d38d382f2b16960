#pragma once

#include <cstddef>
#include <cstdint>

// A memory label names what a heap block is for and selects the allocator
// that serves it. Values 0..129 are the named labels below; values from 130
// are handles of custom allocators (130 + slot index).
using MemoryLabel = int32_t;

// Temporary labels (0..3), then the regular labels (4 and up).
constexpr MemoryLabel kMemTempLabels = 0;
constexpr MemoryLabel kMemTempAlloc = 1;
constexpr MemoryLabel kMemTempJobAlloc = 2;
constexpr MemoryLabel kMemTempOverflow = 3;
constexpr MemoryLabel kMemRegularLabels = 4;
constexpr MemoryLabel kMemDefault = 5;
constexpr MemoryLabel kMemPermanent = 6;
constexpr MemoryLabel kMemLog = 7;
constexpr MemoryLabel kMemNewDelete = 8;
constexpr MemoryLabel kMemMallocFree = 9;
constexpr MemoryLabel kMemThread = 10;
constexpr MemoryLabel kMemPVS = 11;
constexpr MemoryLabel kMemManager = 12;
constexpr MemoryLabel kMemDynamicGeometry = 13;
constexpr MemoryLabel kMemVertexData = 14;
constexpr MemoryLabel kMemImmediateGeometry = 15;
constexpr MemoryLabel kMemGeometry = 16;
constexpr MemoryLabel kMemBatchedGeometry = 17;
constexpr MemoryLabel kMemParticles = 18;
constexpr MemoryLabel kMemTexture = 19;
constexpr MemoryLabel kMemShader = 20;
constexpr MemoryLabel kMemMaterial = 21;
constexpr MemoryLabel kMemTextureCache = 22;
constexpr MemoryLabel kMemGfxDevice = 23;
constexpr MemoryLabel kMemGfxThread = 24;
constexpr MemoryLabel kMemAnimation = 25;
constexpr MemoryLabel kMemAudio = 26;
constexpr MemoryLabel kMemAudioData = 27;
constexpr MemoryLabel kMemAudioProcessing = 28;
constexpr MemoryLabel kMemAudioTemp = 29;
constexpr MemoryLabel kMemFMOD = 30;
constexpr MemoryLabel kMemFMODStream = 31;
constexpr MemoryLabel kMemFMODSample = 32;
constexpr MemoryLabel kMemFMODExtraDSP = 33;
constexpr MemoryLabel kMemFont = 34;
constexpr MemoryLabel kMemPhysics = 35;
constexpr MemoryLabel kMemPhysics2D = 36;
constexpr MemoryLabel kMemSerialization = 37;
constexpr MemoryLabel kMemInput = 38;
constexpr MemoryLabel kMemIO = 39;
constexpr MemoryLabel kMemIO2 = 40;
constexpr MemoryLabel kMemThreadStack = 41;
constexpr MemoryLabel kMemJobScheduler = 42;
constexpr MemoryLabel kMemTextAsset = 43;
constexpr MemoryLabel kMemGarbageCollector = 44;
constexpr MemoryLabel kMemGLib = 45;
constexpr MemoryLabel kMemGLibImage = 46;
constexpr MemoryLabel kMemMono = 47;
constexpr MemoryLabel kMemMonoCode = 48;
constexpr MemoryLabel kMemScriptingNativeRuntime = 49;
constexpr MemoryLabel kMemBaseObject = 50;
constexpr MemoryLabel kMemResource = 51;
constexpr MemoryLabel kMemRenderer = 52;
constexpr MemoryLabel kMemTransform = 53;
constexpr MemoryLabel kMemFile = 54;
constexpr MemoryLabel kMemNetwork = 55;
constexpr MemoryLabel kMemWebCam = 56;
constexpr MemoryLabel kMemProfiler = 57;
constexpr MemoryLabel kMemMemoryProfiler = 58;
constexpr MemoryLabel kMemMemoryProfilerString = 59;
constexpr MemoryLabel kMemCulling = 60;
constexpr MemoryLabel kMemSkinning = 61;
constexpr MemoryLabel kMemTerrain = 62;
constexpr MemoryLabel kMemTerrainPhysics = 63;
constexpr MemoryLabel kMemShadow = 64;
constexpr MemoryLabel kMemSTL = 65;
constexpr MemoryLabel kMemString = 66;
constexpr MemoryLabel kMemStaticString = 67;
constexpr MemoryLabel kMemDynamicArray = 68;
constexpr MemoryLabel kMemUTF16String = 69;
constexpr MemoryLabel kMemUtility = 70;
constexpr MemoryLabel kMemCurl = 71;
constexpr MemoryLabel kMemPoolAlloc = 72;
constexpr MemoryLabel kMemAI = 73;
constexpr MemoryLabel kMemVarastoCache = 74;
constexpr MemoryLabel kMemTypeTree = 75;
constexpr MemoryLabel kMemScriptManager = 76;
constexpr MemoryLabel kMemSubstance = 77;
constexpr MemoryLabel kMemSprites = 78;
constexpr MemoryLabel kMemGI = 79;
constexpr MemoryLabel kMemSnet = 80;
constexpr MemoryLabel kMemClusterRenderer = 81;
constexpr MemoryLabel kMemClusterInput = 82;
constexpr MemoryLabel kMemDirector = 83;
constexpr MemoryLabel kMemGPUMemory = 84;
constexpr MemoryLabel kMemCloudService = 85;
constexpr MemoryLabel kMemWebRequest = 86;
constexpr MemoryLabel kMemVR = 87;
constexpr MemoryLabel kMemSceneManager = 88;
constexpr MemoryLabel kMemVideo = 89;
constexpr MemoryLabel kMemLazyScriptCache = 90;
constexpr MemoryLabel kMemSpeech = 91;
constexpr MemoryLabel kMemSceneLoad = 92;
constexpr MemoryLabel kMemManagedAttributeManager = 93;
constexpr MemoryLabel kMemTest = 94;
constexpr MemoryLabel kMemEditorGui = 95;
constexpr MemoryLabel kMemEditorUtility = 96;
constexpr MemoryLabel kMemVersionControl = 97;
constexpr MemoryLabel kMemUndoBuffer = 98;
constexpr MemoryLabel kMemUndo = 99;
constexpr MemoryLabel kMemAssetDatabase = 100;
constexpr MemoryLabel kMemAssetUsage = 101;
constexpr MemoryLabel kMemStreamingManager = 102;
constexpr MemoryLabel kMemPreviewImage = 103;
constexpr MemoryLabel kMemAssetImporter = 104;
constexpr MemoryLabel kMemRestService = 105;
constexpr MemoryLabel kMemFBXImporter = 106;
constexpr MemoryLabel kMemEditorGi = 107;
constexpr MemoryLabel kMemYaml = 108;
constexpr MemoryLabel kMemReserved109 = 109;
constexpr MemoryLabel kMemCADImporter = 110;
constexpr MemoryLabel kMemSorviConnect = 111;
constexpr MemoryLabel kMemWebViewCallback = 112;
constexpr MemoryLabel kMemTiimi = 113;
constexpr MemoryLabel kMemPSP2GXMBuffers = 114;
constexpr MemoryLabel kMemPSP2GXMVertexData = 115;
constexpr MemoryLabel kMemPS4ShaderUcode = 116;
constexpr MemoryLabel kMemWinRTTLS = 117;
constexpr MemoryLabel kMemXboxOneGpuMemory = 118;
constexpr MemoryLabel kMemWiiUMP4 = 119;
constexpr MemoryLabel kMemCafeOSDynLoad = 120;
constexpr MemoryLabel kMemInvalidAlloc = 121;
constexpr MemoryLabel kMemSketchUp = 122;
constexpr MemoryLabel kMemEditorMetric = 123;
constexpr MemoryLabel kMemSpatialMapping = 124;
constexpr MemoryLabel kMemGestureRecognition = 125;
constexpr MemoryLabel kMemHolographicPersistence = 126;
constexpr MemoryLabel kMemHolographicSharing = 127;
constexpr MemoryLabel kMemHolographicAnchors = 128;
constexpr MemoryLabel kMemAssetReference = 129;

// Number of named labels; the first custom-allocator handle.
constexpr MemoryLabel kMemLabelCount = 130;
constexpr MemoryLabel kMemFirstCustomLabel = kMemLabelCount;
// Number of custom allocator slots (handles 130..641).
constexpr int kMaxCustomAllocators = 512;

// Allocation option bits.
enum
{
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

// Name used in reports; "Custom" for 130 and above.
const char* GetMemoryLabelName(MemoryLabel label);

// Entry points of the allocation router. The file and line only feed the
// out-of-memory report.
void* LabelAlloc(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
void* LabelAllocAligned(size_t size, MemoryLabel label, size_t alignment, const char* file, int line);
void* LabelCalloc(size_t count, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                  int line);
void* LabelRealloc(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
void LabelFree(void* p, MemoryLabel label);
