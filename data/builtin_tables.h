// The reference data the library carries as constants: 10 nm weight tables,
// colour-matching functions and illuminant spectra, in the order start-up
// hands them to the stores (that order is part of the data).
#pragma once

#include <cstdint>

#include "include/tristim.h"

namespace tristim::data {

struct BuiltInWeightRecord {
    int16_t record_type;       // 3
    int16_t first_wavelength;  // 360
    int16_t last_wavelength;   // 780
    int16_t step;              // 10: the pitch of the weight set
    int16_t observer;
    int16_t illuminant;
    int16_t reserved[2];
    XyzTriple white_point;  // the catalogue's; Y = 100
    double x[43];
    double y[43];
    double z[43];
};

struct BuiltInCmfRecord {
    int16_t record_type;       // 1
    int16_t first_wavelength;  // 360 (step 1) or 380 (step 5)
    int16_t last_wavelength;   // 780
    int16_t step;              // 1 or 5
    int16_t observer;
    int16_t reserved[3];
    double x[421];  // step 5: slots 0..80 hold 380..780 nm, the rest zero
    double y[421];
    double z[421];
};

struct BuiltInIlluminantRecord {
    int16_t record_type;       // 2
    int16_t kind;              // 3: a spectrum
    int16_t first_wavelength;  // 380
    int16_t last_wavelength;   // 780
    int16_t step;              // 1
    int16_t illuminant;
    int16_t reserved[2];
    double values[421];  // slots 0..400 hold 380..780 nm, 401..420 zero
};

constexpr int kBuiltInWeightCount = 50;
constexpr int kBuiltInCmfCount = 4;
constexpr int kBuiltInIlluminantCount = 16;

extern const BuiltInWeightRecord* const BuiltInWeightTables[kBuiltInWeightCount];
extern const BuiltInCmfRecord* const BuiltInCmfTables[kBuiltInCmfCount];
extern const BuiltInIlluminantRecord* const BuiltInIlluminantTables[kBuiltInIlluminantCount];

}  // namespace tristim::data
