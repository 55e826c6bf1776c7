#include "block/shared_block.h"

#include <algorithm>
#include <cstring>

namespace tristim::block {
namespace {

// Used when the shared block cannot be had or is not wanted: the library still
// works, with a pitch private to this process.
SharedBlock g_private_block;

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// The block is settled at the first export call, not at load, so that a
// program can choose it (TRISTIM_SHARED_BLOCK) before it calls; from then on
// the pitch is that block's until the library is unloaded. Constant-initialised
// and only read or written under the export lock.
struct BlockMapping {
    SharedBlock* block;
    bool settled;
    ~BlockMapping() {
        if (block != nullptr) UnmapSharedBlock(block);
    }
};
BlockMapping g_mapping{nullptr, false};

SharedBlock& Settle() {
    char setting[kSettingSize];
    const BlockChoice choice = ChooseBlock(ReadBlockSetting(setting) ? setting : nullptr);
    if (choice.shared) g_mapping.block = MapSharedBlock(choice.name);
    g_mapping.settled = true;
    return g_mapping.block != nullptr ? *g_mapping.block : g_private_block;
}

}  // namespace

BlockChoice ChooseBlock(const char* setting) {
    BlockChoice choice{true, {}};
    if (setting == nullptr || *setting == '\0') return choice;
    const size_t n = std::strlen(setting);
    if (std::strcmp(setting, "private") == 0 || n >= sizeof choice.name ||
        !std::all_of(setting, setting + n, IsNameCharacter)) {
        choice.shared = false;
        return choice;
    }
    std::memcpy(choice.name, setting, n + 1);
    return choice;
}

SharedBlock& Shared() {
    if (!g_mapping.settled) return Settle();
    return g_mapping.block != nullptr ? *g_mapping.block : g_private_block;
}

int16_t CurrentPitch() {
    const int16_t stored = __atomic_load_n(&Shared().pitch_from_10, __ATOMIC_RELAXED);
    return static_cast<int16_t>(static_cast<uint16_t>(stored) + 10u);
}

void SetCurrentPitch(int16_t pitch) {
    const auto stored = static_cast<int16_t>(static_cast<uint16_t>(pitch) - 10u);
    __atomic_store_n(&Shared().pitch_from_10, stored, __ATOMIC_RELAXED);
}

}  // namespace tristim::block
