// The one-pole control smoother lives in Smooth.h; this header is kept for code that looks
// for it under this name.
#ifndef COEFFS_NUMSMOOTH_H
#define COEFFS_NUMSMOOTH_H

#include "Coeffs/Smooth.h"

#endif  // COEFFS_NUMSMOOTH_H
