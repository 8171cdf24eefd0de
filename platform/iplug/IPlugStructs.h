#pragma once
// Small records of the plug-in framework: what a plug-in is created with, its presets and the
// channel configurations it accepts.

#include "platform/iplug/ByteChunk.h"

// What the platform hands a new plug-in instance. On this platform it carries nothing.
struct IPlugInstanceInfo
{};

// One preset: a name and the parameters' real values in the layout of the state's values.
struct IPreset
{
  static constexpr int kMaxNameLen = 128;

  bool mInitialized = false;
  char mName[kMaxNameLen] = {};
  ByteChunk mChunk;
};

// One accepted pairing of input and output channel counts, e.g. "2-2".
struct IChannelIO
{
  int mIn = 0;
  int mOut = 0;
};
