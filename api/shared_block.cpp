#include "api/shared_block.h"

namespace tristim::api {
namespace {

// Used when the shared block cannot be created: the library still works,
// with state private to this process.
SharedBlock g_private_block;

// Maps the block when the library is loaded and unmaps it when it is unloaded,
// so that addresses into it stay valid for as long as the library is loaded.
struct BlockMapping {
    SharedBlock* block;
    BlockMapping() : block(MapSharedBlock()) {}
    ~BlockMapping() {
        if (block != nullptr) UnmapSharedBlock(block);
    }
};
BlockMapping g_mapping;

}  // namespace

SharedBlock& Shared() {
    return g_mapping.block != nullptr ? *g_mapping.block : g_private_block;
}

int16_t CurrentPitch() {
    return static_cast<int16_t>(static_cast<uint16_t>(Shared().pitch_from_10) + 10u);
}

void SetCurrentPitch(int16_t pitch) {
    Shared().pitch_from_10 = static_cast<int16_t>(static_cast<uint16_t>(pitch) - 10u);
}

double* CmfBuffer(int16_t observer) {
    switch (observer) {
        case 11: return Shared().cmf_buffers[0];
        case 10: return Shared().cmf_buffers[1];
        case 12: return Shared().cmf_buffers[2];
        default: return nullptr;
    }
}

double* WeightBuffer(int16_t illuminant) {
    switch (illuminant) {
        case 42: return Shared().weight_buffers[0];
        case 41: return Shared().weight_buffers[1];
        case 40: return Shared().weight_buffers[2];
        default: return nullptr;
    }
}

}  // namespace tristim::api
