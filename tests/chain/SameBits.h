#pragma once
#include <cstring>

namespace chaintest {

// True when the two doubles have the same bit pattern (so +0 and -0 differ, NaNs compare).
inline bool SameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace chaintest
