// The 16 exported functions. Each runs under the process's export lock,
// narrows its 16-bit parameters from the int the host passed (only the low 16
// bits count), refuses null pointers, and keeps every C++ exception inside: a
// failure shows the way the export always reports one (0, null addresses, an
// untouched record).
#include <cstdint>

#include "derive/derivation_pass.h"
#include "include/tristim.h"
#include "store/capability_list.h"
#include "store/ids.h"
#include "store/illuminant_store.h"
#include "store/observer_store.h"
#include "store/weight_store.h"
#include "api/export_lock.h"
#include "block/shared_block.h"

namespace {

using namespace tristim;

// Going through uint16_t drops the high bits: 65546 (0x1000A) becomes 10, and 40000 becomes
// -25536.
int16_t Low16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Runs body, returning fallback should it throw (heap exhaustion).
template <class Result, class Body>
Result Guarded(Result fallback, Body body) noexcept {
    // Being noexcept, this is where an exception stops before it can reach the host. What body
    // changed before the throw is not undone here. With a fallback of 0, Result is int, so the
    // lambdas below yield plain 1 or 0.
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

int32_t ReadItem(const store::List<store::ListItemNode>& list, int32_t index, ListItem* out) {
    // The range check on index is left to NodeAt, whose null answer means there is no such entry.
    // Both fields are written together or not at all, so on 0 the host's item keeps its old
    // contents.
    const store::ListItemNode* item = store::NodeAt(list, index);
    if (item == nullptr || out == nullptr) return 0;
    out->id = item->id;
    out->text_id = item->text_id;
    return 1;
}

}  // namespace

extern "C" {

TRISTIM_API void TRISTIM_CALL GetWeightValue(int observer, int illuminant, XyzArrays* out) {
    const api::ExportLock lock;
    if (out == nullptr) return;
    *out = store::WeightsAtCurrentPitch(Low16(observer), Low16(illuminant));
}

TRISTIM_API int32_t TRISTIM_CALL SetWeightValue(int observer, int illuminant, int pitch,
                                                const XyzTriple* white, int count,
                                                const XyzArrays* arrays) {
    const api::ExportLock lock;
    const int16_t id = Low16(illuminant);
    // The sign test works on the narrowed count: 65579 counts as 43, 65536 as 0, and 40000 turns
    // into -25536 and is refused.
    const int16_t n = Low16(count);
    // These tests must precede the lambda, which dereferences white and arrays; catch (...) is no
    // protection from a null access.
    if (!store::IsAcceptedIlluminant(id) || white == nullptr || arrays == nullptr || n < 0) return 0;
    // An empty set may come with null channel pointers, but the XyzArrays record itself is still
    // required, since it is passed on by reference.
    if (n > 0 && (arrays->x == nullptr || arrays->y == nullptr || arrays->z == nullptr)) return 0;
    return Guarded(0, [&] {
        return store::StoreWeightSet(Low16(observer), id, Low16(pitch), *white, n, *arrays) != 0 ? 1
                                                                                                : 0;
    });
}

TRISTIM_API const XyzTriple* TRISTIM_CALL GetWhitePoint(int observer, int illuminant) {
    const api::ExportLock lock;
    return store::WhitePointAtCurrentPitch(Low16(observer), Low16(illuminant));
}

TRISTIM_API void TRISTIM_CALL SetWavelengthPitch(int pitch) {
    const api::ExportLock lock;
    block::SetCurrentPitch(Low16(pitch));
}

TRISTIM_API uint32_t TRISTIM_CALL GetWavelengthPitch(void) {
    const api::ExportLock lock;
    // The cast to uint16_t keeps a negative pitch from being sign-extended: after
    // SetWavelengthPitch(-1) this returns 65535, not 4294967295.
    return static_cast<uint16_t>(block::CurrentPitch());
}

TRISTIM_API void TRISTIM_CALL GetCMF(int observer, XyzArrays* out) {
    const api::ExportLock lock;
    if (out == nullptr) return;
    *out = store::GetCmfAtCurrentPitch(Low16(observer));
}

TRISTIM_API int32_t TRISTIM_CALL SetCMF(int observer, const CmfRecord* cmf) {
    const api::ExportLock lock;
    if (cmf == nullptr) return 0;
    return Guarded(0, [&] { return store::RegisterObserver(Low16(observer), *cmf) != 0 ? 1 : 0; });
}

TRISTIM_API int32_t TRISTIM_CALL GetObserverListCount(void) {
    const api::ExportLock lock;
    return store::ObserverList().count;
}

TRISTIM_API int32_t TRISTIM_CALL GetObserverItem(int32_t index, ListItem* out) {
    const api::ExportLock lock;
    return ReadItem(store::ObserverList(), index, out);
}

TRISTIM_API int32_t TRISTIM_CALL SetIlluminant(int illuminant, const IlluminantRecord* record) {
    const api::ExportLock lock;
    if (record == nullptr) return 0;
    // Kind 2 registers a white point instead of a spectrum: values must hold at least three
    // doubles, read as X, Y and Z, and step is handed over as the first argument. This branch
    // returns before the id check, so the illuminant argument has no influence, and neither a
    // derivation pass nor a list rebuild follows.
    if (record->kind == 2) {
        if (record->values == nullptr) return 0;
        const XyzTriple xyz{record->values[0], record->values[1], record->values[2]};
        return Guarded(0, [&] { return store::StoreWhitePoint(record->step, xyz) != 0 ? 1 : 0; });
    }
    const int16_t id = Low16(illuminant);
    if (!store::IsAcceptedIlluminant(id)) return 0;
    // A zero from StoreIlluminant ends the body before anything is derived. An exception in the
    // pass or the rebuild also gives 0, although StoreIlluminant has by then succeeded.
    return Guarded(0, [&] {
        if (store::StoreIlluminant(id, *record) == 0) return 0;
        // Every stored spectrum is followed by a derivation pass and a rebuild
        // of the capability list at the current pitch; their results are not
        // part of this call's result.
        derive::DeriveWeightSets();
        store::MakeCapabilityList(block::CurrentPitch());
        return 1;
    });
}

TRISTIM_API void TRISTIM_CALL GetIlluminant(int illuminant, IlluminantRecord* record) {
    const api::ExportLock lock;
    if (record == nullptr) return;
    store::CopyIlluminant(Low16(illuminant), *record);
}

TRISTIM_API int32_t TRISTIM_CALL ClearUserIlluminant(int illuminant) {
    const api::ExportLock lock;
    const int16_t id = Low16(illuminant);
    // The && short-circuits, so RemoveIlluminant is not called for an id that is not accepted.
    // Unlike SetIlluminant, this export starts no derivation pass or list rebuild itself.
    return store::IsAcceptedIlluminant(id) && store::RemoveIlluminant(id) ? 1 : 0;
}

TRISTIM_API int32_t TRISTIM_CALL MakeCapabilityList(int pitch) {
    const api::ExportLock lock;
    // The store:: qualifier is essential: the bare name would find this export, which would call
    // itself and try to take the lock it already holds.
    return Guarded(0, [&] { return store::MakeCapabilityList(Low16(pitch)) != 0 ? 1 : 0; });
}

TRISTIM_API int32_t TRISTIM_CALL GetIlluminantListCount(void) {
    const api::ExportLock lock;
    return store::IlluminantList().count;
}

TRISTIM_API int32_t TRISTIM_CALL GetIlluminantItem(int32_t index, ListItem* out) {
    const api::ExportLock lock;
    return ReadItem(store::IlluminantList(), index, out);
}

}  // extern "C"
