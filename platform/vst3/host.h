#pragma once
// What the host offers through the context it gives to initialize and setHostContext.

#include "platform/vst3/processor.h"

namespace Steinberg {
namespace Vst {

class IHostApplication : public FUnknown
{
public:
  virtual tresult PLUGIN_API getName(String128 name) = 0;
  // Host-side objects (IMessage, IAttributeList) by class and interface identifier.
  virtual tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) = 0;

  VST3_DECLARE_IID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

class IPlugInterfaceSupport : public FUnknown
{
public:
  virtual tresult PLUGIN_API isPlugInterfaceSupported(const TUID iid) = 0;

  VST3_DECLARE_IID(0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA);
};

}  // namespace Vst
}  // namespace Steinberg
