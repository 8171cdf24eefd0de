#pragma once
// vst3hostlib: a VST 3 host in a library, for tests and the vst3host command.
//
//   #include "tools/vst3host/vst3host.h"       (link: vst3hostlib)
//
//   std::string error;
//   auto module = vst3host::Module::load(bundlePath, error);      // null + error on failure
//   auto plugin = vst3host::Plugin::createEffect(module, error);  // or Plugin::create(module, i, error)
//   vst3host::StartOptions o;  o.sampleRate = 44100; o.maxBlock = 256; o.channels = 1; o.use64 = true;
//   ASSERT_TRUE(plugin->start(o, error)) << error;
//   double* in[1] = {buf};  double* out[1] = {buf};            // same memory: in place
//   plugin->process(in, out, 256);
//
// Pieces (each header says more):
//   Module.h        loading a bundle: structure checks, dlopen, ModuleEntry/Exit, factory and
//                   class records (PClassInfo, PClassInfo2, PClassInfoW), the host context
//   Plugin.h        one instance: component / processor / controller (raw interfaces public),
//                   buses and arrangements, setupProcessing, setActive, setProcessing,
//                   process (float or double, separate or in place), flushes (null buffers,
//                   zero channels, zero frames), parameters, state save / load in the hosts'
//                   order
//   ParameterChanges.h  IParameterChanges / IParamValueQueue with several points per queue
//   MemoryStream.h  IBStream for state that can refuse writes, deliver only N bytes, or
//                   report short reads as failures
//   HostObjects.h   IHostApplication (+ IPlugInterfaceSupport, messages, attribute lists),
//                   the recording ComponentHandler (beginEdit / performEdit / endEdit /
//                   restartComponent ...)
//   RunLoop.h       Linux::IRunLoop (fd handlers and timers, unregister inside callbacks) and
//                   a PlugFrame that offers it to a view
//   StateFile.h     both parts of a state in one file (the command's --state-in/--state-out)
//   Strings.h       UTF-16 / UTF-8 and TUID hex helpers

#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/Plugin.h"
#include "tools/vst3host/RunLoop.h"
#include "tools/vst3host/StateFile.h"
#include "tools/vst3host/Strings.h"
