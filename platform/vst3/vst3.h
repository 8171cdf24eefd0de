#pragma once
// All of our VST 3 interface declarations in one include.

#include "platform/vst3/base.h"
#include "platform/vst3/controller.h"
#include "platform/vst3/factory.h"
#include "platform/vst3/host.h"
#include "platform/vst3/processor.h"
#include "platform/vst3/view.h"
