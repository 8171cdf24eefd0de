#pragma once
// Helpers for comparing the plug-in's output with the plain oracle chain.
#include "tests/chain/ChainHost.h"
#include "tests/chain/ReferenceChain.h"
#include "tests/chain/SameBits.h"

namespace chaintest {

// The real values the plug-in derives from the exact normalised values of HostParams.
inline ReferenceParams RealValues(const HostParams& p)
{
  ReferenceParams r;
  r.process = p.process * p.process;
  r.outputDb = -12.0 + p.output * 24.0;
  r.deEsser = p.deEsser * 60.0;
  r.bypass = p.bypass;
  r.oversample = p.oversample;
  return r;
}

}  // namespace chaintest
