/*
 * Serves variable-sized allocations from one caller-supplied stretch of memory, keeping all
 * bookkeeping inside that memory. Free blocks hang in lists sorted by size class, and two levels
 * of bitmaps find a non-empty list without walking any. An allocation takes a block off its list,
 * cuts off what it does not need and marks the rest used; a free marks the block, merges it with
 * free neighbours and lists the result. The free bit, the next block's previous-free bit, the
 * physical link and the lists must agree whenever a public call returns. Nothing here takes a
 * lock, so calls on the same control must be serialized by the caller.
 */
#include "Runtime/Foundation/Memory/Tlsf.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryReporting.h"

// The published two-level segregated fit allocator. Every block starts with a
// header; the previous-physical link of a block overlaps the last word of the
// block before it, so it is valid only while that block is free.
//
// With 8-byte size words a block of a 16-byte multiple would leave the next
// block's payload 8 bytes off a 16-byte boundary, and every following 16-byte
// aligned request would split off a leading fragment. Such requests therefore
// take 8 bytes of tail padding when their block is split: the padding belongs
// to the block physically (splits, merges and the lists see it) but is not
// part of its usable size.

namespace
{
constexpr int kAlignSizeLog2 = sizeof(void*) == 8 ? 3 : 2;
constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
static_assert(kAlignSize == kTlsfAlignSize, "block alignment follows the pointer size");

// 32 lists per first-level class, exactly as many as one 32-bit word of secondLevelBitmap can
// flag.
constexpr int kSecondLevelCount = 1 << kTlsfSecondLevelLog2;
constexpr int kFirstLevelShift = kTlsfSecondLevelLog2 + kAlignSizeLog2;
// With 8-byte alignment the shift is 8, which gives 30 - 8 + 1 = 23 classes: class 0 for sizes
// below 256, then one for each power of two.
constexpr int kFirstLevelCount = kTlsfFirstLevelMax - kFirstLevelShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFirstLevelShift;

// Only the size word is permanent. In a used block the owner's data covers nextFree and prevFree,
// and the owner of the preceding block may write over prevPhysical, so check the flag bits before
// reading any link.
struct BlockHeader
{
    BlockHeader* prevPhysical;
    // bit 0: this block is free; bit 1: the previous block is free; bit 2
    // (64-bit): this used block carries tail padding
    size_t size;
    // The links take the first two words of the payload and mean something only while the block is
    // in a free list.
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
// Sizes are multiples of 8 on 64-bit, which leaves bit 2 for the padding flag.
constexpr size_t kTailPadBit = kAlignSize >= 8 ? 4 : 0;
constexpr size_t kTailPadSize = kAlignSize;
constexpr size_t kFlagBits = kFreeBit | kPrevFreeBit | kTailPadBit;
// A used block costs one word beyond its payload, since the other header fields overlap payload
// bytes.
constexpr size_t kHeaderOverhead = sizeof(size_t);
constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
// 32 - 8 = 24 bytes: room for the two list links plus the last word, which becomes the next
// block's prevPhysical once this block is free.
constexpr size_t kMinBlockSize = sizeof(BlockHeader) - sizeof(BlockHeader*);
constexpr size_t kMaxBlockSize = kTlsfMaxBlockSize;
static_assert(sizeof(void*) == 8 && kBlockStartOffset == 2 * sizeof(size_t) && kFlagBits == 7 && kTailPadBit == 4 &&
                  kTailPadSize == sizeof(size_t),
              "TlsfUsedBlockSize reads the size word as laid out here");

// Lies at the start of the managed memory. A set bit in firstLevelBitmap means that class has a
// non-empty list, and a set bit in secondLevelBitmap says which; insertion and removal must update
// both along with the list heads.
struct Control
{
    // Stands for the end of every list in place of null, so linking and unlinking can write
    // through a neighbour without testing it. Its own links are overwritten along the way, so list
    // ends are recognised by its address and not by its contents.
    BlockHeader blockNull;
    uint32_t firstLevelBitmap;
    uint32_t secondLevelBitmap[kFirstLevelCount];
    BlockHeader* blocks[kFirstLevelCount][kSecondLevelCount];
};

static_assert(kFirstLevelCount <= 32, "first-level bitmap holds every class");

int FindFirstSet(uint32_t word)
{
    // The builtin has no defined result for 0, hence the separate case.
    return word ? __builtin_ctz(word) : -1;
}

int FindLastSet(size_t size)
{
    return size ? 63 - __builtin_clzll(static_cast<unsigned long long>(size)) : -1;
}

// The physical size: what splits, merges and the lists work with.
size_t BlockSize(const BlockHeader* block)
{
    return block->size & ~kFlagBits;
}

// The size the block's owner may use: the physical size less any tail padding.
size_t UsableSize(const BlockHeader* block)
{
    return BlockSize(block) - ((block->size & kTailPadBit) ? kTailPadSize : 0);
}

void SetBlockSize(BlockHeader* block, size_t size)
{
    // Keeps the flags already in the word, so a header made from raw memory must have its size
    // word zeroed first or stray bits survive as flags.
    block->size = size | (block->size & kFlagBits);
}

bool IsLast(const BlockHeader* block)
{
    return BlockSize(block) == 0;
}
bool IsFree(const BlockHeader* block)
{
    return block->size & kFreeBit;
}
void SetFree(BlockHeader* block)
{
    // Drops the padding flag as well: a free block offers its whole physical size to the next
    // request.
    block->size = (block->size | kFreeBit) & ~kTailPadBit;
}
void SetUsed(BlockHeader* block)
{
    block->size &= ~kFreeBit;
}
bool IsPrevFree(const BlockHeader* block)
{
    return block->size & kPrevFreeBit;
}
void SetPrevFree(BlockHeader* block)
{
    block->size |= kPrevFreeBit;
}
void SetPrevUsed(BlockHeader* block)
{
    block->size &= ~kPrevFreeBit;
}

BlockHeader* BlockFromPointer(const void* p)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kBlockStartOffset);
}

void* BlockToPointer(const BlockHeader* block)
{
    return const_cast<char*>(reinterpret_cast<const char*>(block)) + kBlockStartOffset;
}

BlockHeader* OffsetToBlock(const void* p, ptrdiff_t offset)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) + offset);
}

BlockHeader* BlockNext(const BlockHeader* block)
{
    // The next header starts one word before this payload ends, because its prevPhysical shares
    // that word. The result depends on the block's size, so the size must be final before a
    // neighbour is located or flagged.
    return OffsetToBlock(BlockToPointer(block), static_cast<ptrdiff_t>(BlockSize(block) - kHeaderOverhead));
}

BlockHeader* LinkNext(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    next->prevPhysical = block;
    return next;
}

// Writes the link into the last word of the block's payload, so the owner's data there is lost
// from this point. The next block learns both that its neighbour is free and where it starts,
// which MergePrev later relies on.
void MarkAsFree(BlockHeader* block)
{
    BlockHeader* next = LinkNext(block);
    SetPrevFree(next);
    SetFree(block);
}

// Clears the flag in whatever block now follows, so any split or merge has to come first.
void MarkAsUsed(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    SetPrevUsed(next);
    SetUsed(block);
}

size_t AlignUp(size_t x, size_t alignment)
{
    // Works only for powers of two, as do AlignDown and AlignPointer.
    return (x + (alignment - 1)) & ~(alignment - 1);
}

size_t AlignDown(size_t x, size_t alignment)
{
    return x - (x & (alignment - 1));
}

char* AlignPointer(const void* p, size_t alignment)
{
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(p) + (alignment - 1)) & ~(uintptr_t(alignment) - 1);
    return reinterpret_cast<char*>(aligned);
}

// The block size serving a request: aligned, at least the smallest block, 0
// when the request is 0 or too large.
size_t AdjustRequestSize(size_t size, size_t alignment)
{
    // Refusing large sizes before rounding also keeps the addition in AlignUp from wrapping. With
    // alignment 8, a request of 1 becomes 24 and one of 30 becomes 32.
    if (size == 0 || size >= kMaxBlockSize)
        return 0;
    size_t aligned = AlignUp(size, alignment);
    if (aligned >= kMaxBlockSize)
        return 0;
    return aligned < kMinBlockSize ? kMinBlockSize : aligned;
}

// Gives the list a block of this size belongs in, rounding down. Below 256 the lists are 8 bytes
// apart, so 40 goes to class 0, list 5. For 1000 the top bit is 9: 1000 >> 4 is 62, the xor strips
// the leading bit to leave list 30, and the class is 9 - 7 = 2; that list holds sizes 992 to 1007.
void MappingInsert(size_t size, int* firstLevel, int* secondLevel)
{
    if (size < kSmallBlockSize)
    {
        *firstLevel = 0;
        *secondLevel = static_cast<int>(size / (kSmallBlockSize / kSecondLevelCount));
        return;
    }
    int fl = FindLastSet(size);
    *secondLevel = static_cast<int>(size >> (fl - kTlsfSecondLevelLog2)) ^ kSecondLevelCount;
    *firstLevel = fl - (kFirstLevelShift - 1);
}

// Rounds the size up to the next list boundary so that any block of the
// list found fits.
void MappingSearch(size_t size, int* firstLevel, int* secondLevel)
{
    // A list may hold blocks smaller than the request that maps to it. For 1000 this adds 15, and
    // 1015 maps to list 31, whose blocks start at 1008, so its first block fits unseen. Small
    // multiples of 8 keep their list, as those lists hold a single size.
    if (size >= (size_t(1) << kTlsfSecondLevelLog2))
        size += (size_t(1) << (FindLastSet(size) - kTlsfSecondLevelLog2)) - 1;
    MappingInsert(size, firstLevel, secondLevel);
}

BlockHeader* SearchSuitableBlock(Control* control, int* firstLevel, int* secondLevel)
{
    int fl = *firstLevel;
    // Masks off the lists below the wanted one, leaving those of this class whose blocks are large
    // enough.
    uint32_t secondMap = control->secondLevelBitmap[fl] & (~0u << *secondLevel);
    if (!secondMap)
    {
        // Any block of a higher class fits, so the lowest non-empty one is taken. The test avoids
        // a shift by 32, which is undefined.
        uint32_t firstMap = fl + 1 < 32 ? control->firstLevelBitmap & (~0u << (fl + 1)) : 0;
        if (!firstMap)
            return nullptr;
        fl = FindFirstSet(firstMap);
        *firstLevel = fl;
        secondMap = control->secondLevelBitmap[fl];
    }
    int sl = FindFirstSet(secondMap);
    *secondLevel = sl;
    return control->blocks[fl][sl];
}

// The class and list must be the ones the block was inserted under, or the head and bitmaps are
// not updated for it.
void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    // Only removing the head can empty a list. The first-level bit is cleared just when the last
    // list of its class goes empty, since the search trusts it to lead to a block.
    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->blockNull)
        {
            control->secondLevelBitmap[fl] &= ~(1u << sl);
            if (!control->secondLevelBitmap[fl])
                control->firstLevelBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    // New blocks go to the front, so the block freed last in a list is the first reused.
    BlockHeader* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->blockNull;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->firstLevelBitmap |= 1u << fl;
    control->secondLevelBitmap[fl] |= 1u << sl;
}

// Finds the list from the block's current size, so it must run before a merge or split changes
// that size.
void BlockRemove(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

bool CanSplit(const BlockHeader* block, size_t size)
{
    // The 32 bytes on top of the size are the remainder's size word plus the 24-byte minimum
    // payload; with less left over, the block stays whole.
    return BlockSize(block) >= sizeof(BlockHeader) + size;
}

// Cuts the block so that it keeps the given size. Splitting 256 at 64 puts the remainder's payload
// 72 bytes after the block's own and leaves it 256 - 64 - 8 = 184 bytes. The remainder is marked
// free but not listed; the caller sets its previous-block flag and inserts it.
BlockHeader* Split(BlockHeader* block, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPointer(block), static_cast<ptrdiff_t>(size - kHeaderOverhead));
    size_t remainingSize = BlockSize(block) - (size + kHeaderOverhead);
    remaining->size = 0;
    SetBlockSize(remaining, remainingSize);
    SetBlockSize(block, size);
    MarkAsFree(remaining);
    return remaining;
}

BlockHeader* Absorb(BlockHeader* prev, BlockHeader* block)
{
    // Both terms are multiples of 8, so adding them leaves the flags of the surviving block alone.
    // The absorbed header's size word becomes payload, which is where the extra 8 bytes come from.
    prev->size += BlockSize(block) + kHeaderOverhead;
    LinkNext(prev);
    return prev;
}

BlockHeader* MergePrev(Control* control, BlockHeader* block)
{
    // The flag guards the link: behind a used block, prevPhysical holds that owner's data.
    if (IsPrevFree(block))
    {
        BlockHeader* prev = block->prevPhysical;
        BlockRemove(control, prev);
        block = Absorb(prev, block);
    }
    return block;
}

BlockHeader* MergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    // The closing sentinel is marked used, so merging stops at the end of the pool.
    if (IsFree(next))
    {
        BlockRemove(control, next);
        block = Absorb(block, next);
    }
    return block;
}

// Expects a block already taken off its list but still flagged free, so the remainder is told its
// previous block is free until MarkAsUsed corrects that.
void TrimFree(Control* control, BlockHeader* block, size_t size)
{
    if (!CanSplit(block, size))
        return;
    BlockHeader* remaining = Split(block, size);
    LinkNext(block);
    SetPrevFree(remaining);
    BlockInsert(control, remaining);
    // Runs of requests carve one free block from its front: start owning the
    // lines the next few blocks will be written to.
    if (BlockSize(remaining) >= 2048)
    {
        __builtin_prefetch(reinterpret_cast<char*>(remaining) + 512, 1, 3);
        __builtin_prefetch(reinterpret_cast<char*>(remaining) + 1024, 1, 3);
    }
}

void TrimUsed(Control* control, BlockHeader* block, size_t size)
{
    if (!CanSplit(block, size))
        return;
    BlockHeader* remaining = Split(block, size);
    SetPrevUsed(remaining);
    // The block behind a shrinking one may itself be free; without this merge two free blocks
    // would lie side by side, which TlsfCheck counts as a failure.
    remaining = MergeNext(control, remaining);
    BlockInsert(control, remaining);
}

// Frees the gap in front of an aligned address and returns the block that starts there.
BlockHeader* TrimFreeLeading(Control* control, BlockHeader* block, size_t size)
{
    BlockHeader* remaining = block;
    if (CanSplit(block, size))
    {
        // Splitting one word short makes up for the new block's size word, so its payload lands
        // exactly size bytes after the old one. For a gap of 40 the leading block keeps 32 bytes,
        // its neighbour's size word takes 8, and the payload starts at 40.
        remaining = Split(block, size - kHeaderOverhead);
        SetPrevFree(remaining);
        LinkNext(block);
        BlockInsert(control, block);
    }
    return remaining;
}

BlockHeader* LocateFree(Control* control, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    // Rounding up can pass the last class: a request of 2^30 - 8 rounds beyond 2^30 and maps to
    // class 23, which would index outside the tables.
    if (fl >= kFirstLevelCount)
        return nullptr;
    BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
    // The block leaves its list here but keeps its free bit until PrepareUsed marks it.
    if (block)
        RemoveFreeBlock(control, block, fl, sl);
    return block;
}

// A block for a request aligned to 16 or more whose payload is 16-aligned
// takes tail padding when a split would otherwise put the rest of the block
// off that boundary.
void* PrepareUsed(Control* control, BlockHeader* block, size_t size, size_t alignment)
{
    if (!block)
        return nullptr;
    // With a payload at 0x1000 and a size of 64, the next payload would fall at 0x1048. Padding
    // makes the block 72 bytes and moves it to 0x1050, while the owner still sees 64. A block too
    // small to split gets no padding, as there is no remainder to place.
    const bool pad =
        kTailPadBit && alignment >= 2 * kAlignSize &&
        (reinterpret_cast<uintptr_t>(BlockToPointer(block)) + size + kHeaderOverhead) % (2 * kAlignSize) != 0 &&
        CanSplit(block, size + kTailPadSize);
    TrimFree(control, block, pad ? size + kTailPadSize : size);
    MarkAsUsed(block);
    if (pad)
        block->size |= kTailPadBit;
    return BlockToPointer(block);
}

bool IsPowerOfTwo(size_t x)
{
    return x && !(x & (x - 1));
}

struct IntegrityState
{
    int prevStatus;
    int status;
};

// Compares each block's previous-free flag with the state of the block visited just before it,
// which catches a flag left stale by a free or a merge.
void IntegrityWalker(void* address, size_t size, int, void* userData)
{
    BlockHeader* block = BlockFromPointer(address);
    IntegrityState* state = static_cast<IntegrityState*>(userData);
    int thisPrevStatus = IsPrevFree(block) ? 1 : 0;
    int thisStatus = IsFree(block) ? 1 : 0;
    if (state->prevStatus != thisPrevStatus)
        --state->status;
    if (size != UsableSize(block))
        --state->status;
    state->prevStatus = thisStatus;
}

void PrintWalker(void* address, size_t size, int used, void*)
{
    MemoryPrintConsole("\t%p %s size: %x (%p)\n", address, used ? "used" : "free", static_cast<unsigned>(size),
                       static_cast<void*>(BlockFromPointer(address)));
}
} // namespace

size_t TlsfControlSize()
{
    return AlignUp(sizeof(Control), kAlignSize);
}

size_t TlsfPoolOverhead()
{
    return 2 * kHeaderOverhead;
}

size_t TlsfMinBlockSize()
{
    return kMinBlockSize;
}

size_t TlsfMinPoolBytes()
{
    return TlsfControlSize() + TlsfPoolOverhead() + kMinBlockSize;
}

size_t TlsfMaxPoolBytes()
{
    return TlsfControlSize() + TlsfPoolOverhead() + kMaxBlockSize;
}

TlsfControl TlsfCreateWithPool(void* memory, size_t bytes)
{
    // A misaligned start is refused silently; only a wrong size prints the message.
    if (!memory || reinterpret_cast<uintptr_t>(memory) % kAlignSize != 0)
        return nullptr;
    size_t fixed = TlsfControlSize() + TlsfPoolOverhead();
    size_t poolBytes = AlignDown(bytes, kAlignSize);
    poolBytes = poolBytes >= fixed ? poolBytes - fixed : 0;
    if (poolBytes < kMinBlockSize || poolBytes > kMaxBlockSize)
    {
        MemoryPrintConsole("tlsf_create: Pool size must be between %u and %u bytes.\n",
                           static_cast<unsigned>(TlsfMinPoolBytes()), static_cast<unsigned>(TlsfMaxPoolBytes()));
        return nullptr;
    }

    Control* control = static_cast<Control*>(memory);
    control->blockNull.prevPhysical = nullptr;
    control->blockNull.size = 0;
    control->blockNull.nextFree = &control->blockNull;
    control->blockNull.prevFree = &control->blockNull;
    control->firstLevelBitmap = 0;
    for (int i = 0; i < kFirstLevelCount; ++i)
    {
        control->secondLevelBitmap[i] = 0;
        for (int j = 0; j < kSecondLevelCount; ++j)
            control->blocks[i][j] = &control->blockNull;
    }

    // The first block's header begins one word before the pool so that its
    // previous-physical link (never used) lies in the control structure.
    char* pool = static_cast<char*>(memory) + TlsfControlSize();
    BlockHeader* block = OffsetToBlock(pool, -static_cast<ptrdiff_t>(kHeaderOverhead));
    // The memory may hold anything, and SetBlockSize would keep its low bits as flags.
    block->size = 0;
    SetBlockSize(block, poolBytes);
    SetFree(block);
    // Marks the space before the pool as used, so MergePrev never follows the first block's link
    // into the control structure.
    SetPrevUsed(block);
    BlockInsert(control, block);

    // The closing sentinel: zero size, used, previous block free.
    BlockHeader* next = LinkNext(block);
    // Clears the raw word before the flags are set. The zero size ends TlsfWalkPool, and the used
    // flag keeps MergeNext from running past the pool.
    next->size = 0;
    SetUsed(next);
    SetPrevFree(next);
    return control;
}

TlsfPool TlsfGetPool(TlsfControl control)
{
    return static_cast<char*>(control) + TlsfControlSize();
}

void* TlsfMemalign(TlsfControl tlsf, size_t alignment, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    if (alignment < kAlignSize)
        alignment = kAlignSize;
    if (!IsPowerOfTwo(alignment) || alignment >= kMaxBlockSize)
        return nullptr;
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (adjust == 0)
        return nullptr;

    // Aligned requests search for room to trim a leading gap into a free block.
    const size_t gapMinimum = sizeof(BlockHeader);
    size_t alignedSize = adjust;
    if (alignment > kAlignSize)
    {
        // Allows for the worst placement: the request, the alignment step and a gap big enough to
        // become a block. For 64 bytes aligned to 16 the search asks for 64 + 16 + 32 = 112.
        alignedSize = AdjustRequestSize(adjust + alignment + gapMinimum, alignment);
        if (alignedSize == 0)
            return nullptr;
    }

    BlockHeader* block = LocateFree(control, alignedSize);
    if (block)
    {
        char* p = static_cast<char*>(BlockToPointer(block));
        char* aligned = AlignPointer(p, alignment);
        size_t gap = static_cast<size_t>(aligned - p);
        if (gap && gap < gapMinimum)
        {
            // Too small a gap for a free block: move on to a later aligned address.
            size_t gapRemain = gapMinimum - gap;
            // With alignment 16 and a gap of 8, the missing 24 bytes exceed the alignment, so the
            // aligned address moves on by 24 and rounds up to 32 further. The gap becomes 40, and
            // 112 - 40 = 72 bytes still hold the request of 64.
            size_t offset = gapRemain > alignment ? gapRemain : alignment;
            aligned = AlignPointer(aligned + offset, alignment);
            gap = static_cast<size_t>(aligned - p);
        }
        if (gap)
            block = TrimFreeLeading(control, block, gap);
    }
    // Trims to the plain request size, so the slack searched for above goes back to the free lists
    // when it is large enough to split. A failed search passes null through.
    return PrepareUsed(control, block, adjust, alignment);
}

void TlsfFree(TlsfControl tlsf, void* p)
{
    if (!p)
        return;
    Control* control = static_cast<Control*>(tlsf);
    // The header is read from just before p, so p must be the exact address an allocation returned
    // and still be live.
    BlockHeader* block = BlockFromPointer(p);
    MarkAsFree(block);
    block = MergePrev(control, block);
    block = MergeNext(control, block);
    // Inserted last, because merging changes both the start and the size that choose the list.
    BlockInsert(control, block);
}

void* TlsfRealloc(TlsfControl tlsf, void* p, size_t alignment, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    if (!p)
        return TlsfMemalign(tlsf, alignment, size);
    if (size == 0)
    {
        TlsfFree(tlsf, p);
        return nullptr;
    }
    // Returns before touching the block, so the caller still owns it.
    if (size >= kMaxBlockSize)
        return nullptr;
    if (alignment < kAlignSize)
        alignment = kAlignSize;

    BlockHeader* block = BlockFromPointer(p);
    BlockHeader* next = BlockNext(block);
    size_t currentSize = BlockSize(block);
    size_t usableSize = UsableSize(block);
    // Meaningful only if the next block is free; the extra word is its size word, which a merge
    // turns into payload. A block of 64 followed by a free one of 56 can grow to 128.
    size_t combined = currentSize + BlockSize(next) + kHeaderOverhead;
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    bool aligned = reinterpret_cast<uintptr_t>(p) % alignment == 0;

    // Growth is judged by physical size, so a block of 64 usable and 8 padding bytes reaches 72
    // without moving. An address that misses the requested alignment moves even when shrinking.
    if (!aligned || (adjust > currentSize && (!IsFree(next) || adjust > combined)))
    {
        void* moved = TlsfMemalign(tlsf, alignment, size);
        if (moved)
        {
            // Copies the smaller of the old usable size and the new size. The old block is freed
            // only after the copy, since freeing writes links into its payload.
            memcpy(moved, p, usableSize < size ? usableSize : size);
            TlsfFree(tlsf, p);
        }
        return moved;
    }
    // Resized in place: the padding becomes usable or is trimmed away.
    block->size &= ~kTailPadBit;
    if (adjust > currentSize)
    {
        // The block absorbs forwards, so its address does not change and the result can be
        // ignored.
        MergeNext(control, block);
        // The block after the absorbed one still says its previous block is free, and this clears
        // it.
        MarkAsUsed(block);
    }
    // Returns the surplus of a shrink or of an oversized merge to the lists.
    TrimUsed(control, block, adjust);
    return p;
}

size_t TlsfBlockSize(const void* p)
{
    return p ? UsableSize(BlockFromPointer(p)) : 0;
}

int TlsfCheck(TlsfControl tlsf)
{
    Control* control = static_cast<Control*>(tlsf);
    int status = 0;
    for (int i = 0; i < kFirstLevelCount; ++i)
    {
        for (int j = 0; j < kSecondLevelCount; ++j)
        {
            uint32_t firstMap = control->firstLevelBitmap & (1u << i);
            uint32_t secondList = control->secondLevelBitmap[i];
            uint32_t secondMap = secondList & (1u << j);
            BlockHeader* block = control->blocks[i][j];
            if (!firstMap && secondMap)
                --status;
            if (!secondMap)
            {
                if (block != &control->blockNull)
                    --status;
                // An empty list must point at the null block; there is nothing further to walk.
                continue;
            }
            if (!secondList)
                --status;
            if (block == &control->blockNull)
                --status;
            for (; block != &control->blockNull; block = block->nextFree)
            {
                status -= !IsFree(block);
                status -= IsPrevFree(block);
                // A listed block must have used neighbours on both sides, because freeing merges
                // at once.
                status -= IsFree(BlockNext(block));
                status -= !IsPrevFree(BlockNext(block));
                status -= BlockSize(block) < kMinBlockSize;
                status -= (block->size & kTailPadBit) != 0;
                int fl, sl;
                MappingInsert(BlockSize(block), &fl, &sl);
                // The block must sit in the list its size maps to, or BlockRemove would later
                // unlink it from the wrong one.
                status -= fl != i || sl != j;
            }
        }
    }
    IntegrityState state = {0, 0};
    TlsfWalkPool(TlsfGetPool(tlsf), IntegrityWalker, &state);
    return status + state.status;
}

void TlsfWalkPool(TlsfPool pool, TlsfWalker walker, void* userData)
{
    if (!walker)
        walker = PrintWalker;
    BlockHeader* block = OffsetToBlock(pool, -static_cast<ptrdiff_t>(kHeaderOverhead));
    while (block && !IsLast(block))
    {
        walker(BlockToPointer(block), UsableSize(block), !IsFree(block), userData);
        // Reads the block's size after the walker has returned, so a walker must not free or
        // resize the block it is given.
        block = BlockNext(block);
    }
}
