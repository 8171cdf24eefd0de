// The one-pole control smoother lives in Smooth.h; this header is kept for code that looks
// for it under this name.
#pragma once

#include "Coeffs/Smooth.h"
