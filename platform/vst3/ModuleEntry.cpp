// ModuleEntry and ModuleExit: linked into the plug-in's shared object only (target
// vst3_module), since they call the plug-in's InitModule and DeinitModule.

#include "platform/vst3/Module.h"

namespace {
// Entry and exit come on the host's main thread, one call at a time.
int sEntryCount = 0;
void* sHandle = nullptr;
}  // namespace

namespace Steinberg {
void* ModuleHandle()
{
  return sHandle;
}
}  // namespace Steinberg

extern "C" {

VST3_MODULE_EXPORT bool PLUGIN_API ModuleEntry(void* sharedLibraryHandle)
{
  if (sEntryCount > 0)
  {
    ++sEntryCount;
    return true;
  }
  if (!InitModule())
    return false;
  sHandle = sharedLibraryHandle;
  sEntryCount = 1;
  return true;
}

VST3_MODULE_EXPORT bool PLUGIN_API ModuleExit()
{
  if (sEntryCount == 0)
    return false;
  if (sEntryCount > 1)
  {
    --sEntryCount;
    return true;
  }
  if (!DeinitModule())
    return false;
  sEntryCount = 0;
  sHandle = nullptr;
  return true;
}

}  // extern "C"
