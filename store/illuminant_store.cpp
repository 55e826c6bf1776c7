/*
 * Keeps illuminant spectra and registered white points in two separate lists, each searched from
 * the head and appended at the tail. Spectra are copied in and out of the caller's records, and
 * their stored header, not the array's length, tells how many values count. Nothing here locks, so
 * callers must not overlap their calls.
 */
#include "store/illuminant_store.h"

#include <algorithm>

#include "store/ids.h"

namespace tristim::store {
namespace {

List<IlluminantSpd> g_spectra;

struct WhitePointEntry {
    int16_t words[3];  // 0, 0, registration key
    XyzTriple xyz;
    WhitePointEntry* next;
};
List<WhitePointEntry> g_registry;

IlluminantSpd* FindSpectrum(int16_t id) {
    return FindFirst(g_spectra, [id](const IlluminantSpd& s) { return s.id == id; });
}

}  // namespace

const List<IlluminantSpd>& IlluminantStore() { return g_spectra; }

int StoreIlluminant(int16_t id, const IlluminantRecord& record) {
    if (record.step == 0) return 0;
    const int32_t n = ValueCount(record.first_wavelength, record.last_wavelength, record.step);
    // A range that runs against its step can give a negative count: 780 to 380 at step 5 gives -79
    // and is refused, while step -5 gives 81.
    if (!IsStorableCount(n) || (n > 0 && record.values == nullptr)) return 0;
    const double* first = record.values;
    if (IlluminantSpd* s = FindSpectrum(id)) {
        s->kind = record.kind;
        s->first_wavelength = record.first_wavelength;
        s->last_wavelength = record.last_wavelength;
        s->step = record.step;
        // The array only grows. When 31 values replace 81, the old values 31 to 80 stay behind the
        // new ones, and CopyIlluminant stops at the new header's count.
        if (s->values.size() < static_cast<size_t>(n)) s->values.resize(static_cast<size_t>(n));
        WriteValues(s->values.data(), first, static_cast<size_t>(n));
        return 1;
    }
    auto* s = new IlluminantSpd{id, record.kind, record.first_wavelength, record.last_wavelength,
                                record.step, Values(static_cast<size_t>(n)), nullptr};
    Append(g_spectra, s);
    WriteValues(s->values.data(), first, static_cast<size_t>(n));
    return 1;
}

bool CopyIlluminant(int16_t id, IlluminantRecord& record) {
    const IlluminantSpd* s = FindSpectrum(id);
    if (s == nullptr) return false;
    // The cast loses nothing, since StoreIlluminant admits only counts up to 32767.
    const auto n = static_cast<int16_t>(ValueCount(s->first_wavelength, s->last_wavelength, s->step));
    if (n > 0 && record.values == nullptr) return false;
    record.kind = s->kind;
    record.first_wavelength = s->first_wavelength;
    record.last_wavelength = s->last_wavelength;
    record.step = s->step;
    if (n > 0) std::copy_n(s->values.begin(), n, record.values);
    return true;
}

bool RemoveIlluminant(int16_t id) {
    IlluminantSpd* s = FindSpectrum(id);
    if (s == nullptr) return false;
    // Must precede the delete, because Unlink reads the node's next link.
    Unlink(g_spectra, s);
    delete s;
    return true;
}

int StoreWhitePoint(int16_t key, const XyzTriple& xyz) {
    WhitePointEntry* e = FindFirst(g_registry, [key](const WhitePointEntry& w) {
        return w.words[0] == 0 && w.words[1] == 0 && w.words[2] == key;
    });
    if (e != nullptr) {
        e->xyz = xyz;
    } else {
        Append(g_registry, new WhitePointEntry{{0, 0, key}, xyz, nullptr});
    }
    return 1;
}

const XyzTriple* FirstRegisteredWhitePoint() {
    // Points into the head node, so storing that key again changes the value seen through it; it
    // dangles after ReleaseWhitePointRegistry.
    return g_registry.head != nullptr ? &g_registry.head->xyz : nullptr;
}

void ReleaseIlluminantStore() { ReleaseAll(g_spectra); }
void ReleaseWhitePointRegistry() { ReleaseAll(g_registry); }

}  // namespace tristim::store
