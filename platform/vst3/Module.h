#pragma once
// The module's entry points on Linux and where the loaded module lives.
//
// A plug-in module is Name.vst3/Contents/<machine>-linux/Name.so. It exports exactly three
// C symbols (see exports.map): GetPluginFactory (defined by the plug-in with
// VST3_MODULE_EXPORT), ModuleEntry and ModuleExit (defined in ModuleEntry.cpp, target
// vst3_module). The host calls ModuleEntry(handle) after dlopen and before GetPluginFactory,
// and ModuleExit() before dlclose, both on its main thread.

#include <string>

#include "platform/vst3/factory.h"

// Marks a function as one of the module's exported entry points.
#define VST3_MODULE_EXPORT __attribute__((visibility("default")))

extern "C" {
// Defined by the plug-in: answers the module's factory with one reference for the caller, or
// null when no complete factory can be made (out of memory, a class that cannot be
// registered).
VST3_MODULE_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
// The first entry calls InitModule and answers its result; nested entries only count.
VST3_MODULE_EXPORT bool PLUGIN_API ModuleEntry(void* sharedLibraryHandle);
// The exit that balances the first entry calls DeinitModule; when that answers false the
// module stays entered and ModuleExit answers false. An exit without an entry answers false.
VST3_MODULE_EXPORT bool PLUGIN_API ModuleExit();
}

// Defined by the plug-in: its start and end hooks, called by ModuleEntry and ModuleExit.
bool InitModule();
bool DeinitModule();

namespace Steinberg {

// The bundle folder (".../Name.vst3", no trailing slash) of the shared object that this code
// is linked into, found from the object's own path: valid before ModuleEntry and from any
// thread. Empty when that object is not at Contents/<machine>-linux/ inside a folder (a test
// executable, say).
const std::string& ModuleBundlePath();

// The handle given to the first ModuleEntry, or null outside an entry. Main thread. Defined
// with ModuleEntry (vst3_module), so only inside the plug-in's shared object.
void* ModuleHandle();

}  // namespace Steinberg
