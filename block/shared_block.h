// The block of state that every process of the same user with the library
// loaded sees in common: the current pitch. The bottom layer of the library:
// it depends on nothing but the records, and every other layer may include it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tristim::block {

// The block holds no pointers (addresses differ per process). The pitch is kept
// as its difference from 10, so that the all-zero bytes of a newly created
// object already read as pitch 10. The three reserved words keep the block
// eight bytes long, its natural size on every platform.
struct SharedBlock {
    int16_t pitch_from_10;
    int16_t reserved[3];
};
static_assert(offsetof(SharedBlock, pitch_from_10) == 0);
static_assert(sizeof(SharedBlock) == 8);

// Bump whenever the layout above changes: it is part of the shared object's
// name, so builds with different layouts never map the same block. Version 1
// carried an area for result buffers, which are per process now.
constexpr int kSharedBlockVersion = 2;

// The block mapped for this process: the shared one, or a private zeroed block
// when the shared one cannot be had or is not wanted. The first call settles
// which, from TRISTIM_SHARED_BLOCK as it is then; callers hold the export lock.
SharedBlock& Shared();

// The pitch is read and written by other processes at any moment; each access
// is one atomic 16-bit load or store.
int16_t CurrentPitch();
void SetCurrentPitch(int16_t pitch);

// Which block a process maps, from TRISTIM_SHARED_BLOCK read once:
// unset or empty, the user's block; "private", none (a block of this process
// alone); a name of 1 to 64 characters from A-Z a-z 0-9 _ -, the user's block
// of that name; anything else, none.
struct BlockChoice {
    bool shared;     // false: a private block
    char name[65];   // empty: the user's default block
};
BlockChoice ChooseBlock(const char* setting);

// Platform mechanism, one implementation per platform.
//
// ReadBlockSetting: the value of TRISTIM_SHARED_BLOCK into setting, or false
// when it is unset. A value too long for setting reads as "\x01", which names
// no block (so the process keeps a private one).
constexpr size_t kSettingSize = 128;
bool ReadBlockSetting(char (&setting)[kSettingSize]);
// MapSharedBlock returns null when no shared block can be created or opened
// safely. name is empty for the user's default block.
SharedBlock* MapSharedBlock(const char* name);
void UnmapSharedBlock(SharedBlock* block);

}  // namespace tristim::block
