#pragma once
// The plug-in's editor: its size and the function that makes an editor object for it.

#include "IPlugExamples/Dremolin/DremolinLayout.h"

class IGraphics;
class IPlugVST3;

constexpr int kEditorWidth = DremolinLayout::kWidth;
constexpr int kEditorHeight = DremolinLayout::kHeight;
// The bundle whose resources hold the editor's bitmaps (on Linux: the bundle that holds the
// loaded module).
constexpr const char* kEditorBundleID = "com.Tarnwheel.vst3.Dremolin";

// A new editor of that size and frame rate (0: 25 per second) for plug, with the bundle
// identifier set. The plug-in's constructor builds its own editor and does not use this.
IGraphics* MakeGraphics(IPlugVST3* plug, int width, int height, int fps);
