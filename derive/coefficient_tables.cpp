// Coefficient tables of the 10 nm Lagrange-interpolation weighting
// (ASTM E2022; the interpolation of ASTM E308 and CIE 15 practice: cubic
// through four 10 nm nodes over 370-770 nm, quadratic through 360, 370 and
// 380 nm over 360-370 nm and through 760, 770 and 780 nm over 770-780 nm).
//
// Entry j is the coefficient with which the node contributes to the 1 nm
// point d = j - 20 nm away. A table is written in five lines, d = -20..-11,
// -10..-1, 0..+9, +10..+19 and +20; each line starts with the node's own value
// at a 10 nm point (0, or 1 at d = 0) followed by its basis values over one
// 10 nm interval at s = 0.1 .. 0.9. The comment above a table names, from the
// lowest interval up, the interpolation that supplies them and the node's
// place in it ("2nd" of the cubic: the interval starts at the node).
//
// The values are exact decimals of at most four places, written as literals so
// that each is rounded once, by the compiler, to the nearest double; computing
// them at run time would add rounding of its own.
#include "derive/weights.h"

namespace tristim::derive {

const double kCoefficientTables[7][41] = {
    // 360 nm: quadratic 360-370 nm, 1st node | cubic, 1st
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
     0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
     1.0, 0.855, 0.72, 0.595, 0.48, 0.375, 0.28, 0.195, 0.12, 0.055,
     0.0, -0.0285, -0.048, -0.0595, -0.064, -0.0625, -0.056, -0.0455, -0.032, -0.0165,
     0.0},
    // 370 nm: quadratic 360-370 nm, 2nd node | cubic, 2nd | cubic, 1st
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
     0.0, 0.19, 0.36, 0.51, 0.64, 0.75, 0.84, 0.91, 0.96, 0.99,
     1.0, 0.9405, 0.864, 0.7735, 0.672, 0.5625, 0.448, 0.3315, 0.216, 0.1045,
     0.0, -0.0285, -0.048, -0.0595, -0.064, -0.0625, -0.056, -0.0455, -0.032, -0.0165,
     0.0},
    // 380 nm: quadratic 360-370 nm, 3rd node | cubic, 3rd | cubic, 2nd | cubic, 1st
    {0.0, -0.045, -0.08, -0.105, -0.12, -0.125, -0.12, -0.105, -0.08, -0.045,
     0.0, 0.1045, 0.216, 0.3315, 0.448, 0.5625, 0.672, 0.7735, 0.864, 0.9405,
     1.0, 0.9405, 0.864, 0.7735, 0.672, 0.5625, 0.448, 0.3315, 0.216, 0.1045,
     0.0, -0.0285, -0.048, -0.0595, -0.064, -0.0625, -0.056, -0.0455, -0.032, -0.0165,
     0.0},
    // 390 to 750 nm: cubic, 4th node | 3rd | 2nd | 1st
    {0.0, -0.0165, -0.032, -0.0455, -0.056, -0.0625, -0.064, -0.0595, -0.048, -0.0285,
     0.0, 0.1045, 0.216, 0.3315, 0.448, 0.5625, 0.672, 0.7735, 0.864, 0.9405,
     1.0, 0.9405, 0.864, 0.7735, 0.672, 0.5625, 0.448, 0.3315, 0.216, 0.1045,
     0.0, -0.0285, -0.048, -0.0595, -0.064, -0.0625, -0.056, -0.0455, -0.032, -0.0165,
     0.0},
    // 760 nm: cubic, 4th node | 3rd | 2nd | quadratic 770-780 nm, 1st node
    {0.0, -0.0165, -0.032, -0.0455, -0.056, -0.0625, -0.064, -0.0595, -0.048, -0.0285,
     0.0, 0.1045, 0.216, 0.3315, 0.448, 0.5625, 0.672, 0.7735, 0.864, 0.9405,
     1.0, 0.9405, 0.864, 0.7735, 0.672, 0.5625, 0.448, 0.3315, 0.216, 0.1045,
     0.0, -0.045, -0.08, -0.105, -0.12, -0.125, -0.12, -0.105, -0.08, -0.045,
     0.0},
    // 770 nm: cubic, 4th node | 3rd | quadratic 770-780 nm, 2nd node
    {0.0, -0.0165, -0.032, -0.0455, -0.056, -0.0625, -0.064, -0.0595, -0.048, -0.0285,
     0.0, 0.1045, 0.216, 0.3315, 0.448, 0.5625, 0.672, 0.7735, 0.864, 0.9405,
     1.0, 0.99, 0.96, 0.91, 0.84, 0.75, 0.64, 0.51, 0.36, 0.19,
     0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
     0.0},
    // 780 nm: cubic, 4th node | quadratic 770-780 nm, 3rd node
    {0.0, -0.0165, -0.032, -0.0455, -0.056, -0.0625, -0.064, -0.0595, -0.048, -0.0285,
     0.0, 0.055, 0.12, 0.195, 0.28, 0.375, 0.48, 0.595, 0.72, 0.855,
     1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
     0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
     0.0},
};

}  // namespace tristim::derive
