#pragma once
// A plug-in state (component part and controller part) in a file of its own:
//   8 bytes "VST3HSTA", then for each part (component, then controller) its length as an
//   unsigned 32-bit little-endian integer followed by its bytes.

#include <string>

#include "tools/vst3host/Plugin.h"

namespace vst3host {

bool writeStateFile(const std::string& path, const State& state, std::string& error);
// Refuses files that are not in this format, are cut short or carry more than 64 MiB a part.
bool readStateFile(const std::string& path, State& state, std::string& error);

}  // namespace vst3host
