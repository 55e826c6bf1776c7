// The id ranges the exports accept.
#pragma once

#include <cstdint>

namespace tristim::store {

// 1..28 (built in) or 40..42 (user): id - 1 and id - 40 taken as unsigned
// 16-bit numbers, so 0, negative ids, 29..39 and 43 upwards fail.
inline bool IsAcceptedIlluminant(int16_t id) {
    return static_cast<uint16_t>(id - 1) <= 27 || static_cast<uint16_t>(id - 40) <= 2;
}

inline bool IsUserIlluminant(int16_t id) { return static_cast<uint16_t>(id - 40) <= 2; }

// 1, 2 (built in) or 10..12 (user).
inline bool IsAcceptedObserver(int16_t id) { return id == 1 || id == 2 || (id >= 10 && id <= 12); }

inline bool IsUserObserver(int16_t id) { return id >= 10 && id <= 12; }

// Text ids the host resolves to display names.
inline int32_t ObserverTextId(int16_t id) { return int32_t{id} + 40000; }
inline int32_t IlluminantTextId(int16_t id) { return int32_t{id} + 40100; }

// Value count of a record covering first..last nm at step nm; the division
// truncates toward zero. The caller has checked step != 0.
inline int32_t ValueCount(int16_t first, int16_t last, int16_t step) {
    return (int32_t{last} - int32_t{first}) / int32_t{step} + 1;
}

// Counts the stores accept for new data: arrays of a negative size do not
// exist, and counts travel as 16-bit values.
inline bool IsStorableCount(int32_t count) { return count >= 0 && count <= 32767; }

}  // namespace tristim::store
