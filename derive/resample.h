// Spectral resampling: 5 nm spectra to the 1 nm grid by piecewise Lagrange
// interpolation, quadratic over the first and the last 5 nm interval, cubic
// everywhere else.
#pragma once

namespace tristim::derive {

constexpr int kPoints5nm = 85;   // 360, 365, ..., 780 nm
constexpr int kPoints1nm = 421;  // 360, 361, ..., 780 nm

// Interpolates the 85 values at 360..780 nm (5 nm) onto 360..780 nm (1 nm).
// Returns 1 when all 421 outputs were written, 0 when an interpolation failed
// (the outputs before the failing wavelength are written).
int ResampleTo1nm(const double* in85, double* out421);

// The interpolated value at x nm of the 85 values at 360..780 nm, written to
// *out; returns 1, or 0 (writing nothing) when no interval qualifies, which
// happens only for an x that is not a number. x up to 365 nm uses the start
// quadratic and x from 775 nm the end quadratic, which also extrapolate below
// 360 nm and above 780 nm. Input values are not validated:
// non-finite values propagate to the outputs that use them.
int InterpolateAt(double x, double* out, const double* in85);

// The same scheme on any 5 nm grid: count >= 3 values from first_nm, onto
// 1 nm from first_nm to first_nm + 5 * (count - 1), (count - 1) * 5 + 1
// outputs. Returns 1, or 0 (writing nothing) when count < 3. For first_nm 360
// and count 85 it equals ResampleTo1nm bit for bit.
int ResampleRangeTo1nm(int first_nm, int count, const double* in, double* out);

}  // namespace tristim::derive
