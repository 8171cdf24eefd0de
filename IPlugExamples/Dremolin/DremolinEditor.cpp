// The editor section of the constructor: the editor object, its bitmaps, the controls in
// their fixed order, and the hand-over to the framework.
#include "IPlugExamples/Dremolin/DremolinEditor.h"

#include <string>

#include "IPlugExamples/Dremolin/Dremolin.h"
#include "platform/igraphics/IGraphicsLinux.h"
#include "platform/igraphics/IKnobMultiControl.h"
#include "platform/igraphics/ISwitchControl.h"
#include "platform/igraphics/IURLControl.h"

#ifndef DREMOLIN_PRODUCT_URL
#error "DREMOLIN_PRODUCT_URL must be defined by the build"
#endif

namespace {

// The product page must be something the opener will take as a web address.
constexpr bool HasHttp(const char* s)
{
  for (; *s; ++s)
    if (s[0] == 'h' && s[1] == 't' && s[2] == 't' && s[3] == 'p')
      return true;
  return false;
}
static_assert(sizeof(DREMOLIN_PRODUCT_URL) - 1 <= 255,
              "DREMOLIN_PRODUCT_URL: at most 255 characters");
static_assert(HasHttp(DREMOLIN_PRODUCT_URL), "DREMOLIN_PRODUCT_URL must contain \"http\"");

// Bitmap resource identifiers: they key the process-wide bitmap store.
enum EBitmapId
{
  kProcessKnobId = 101,
  kDeEsserKnobId = 102,
  kOutputKnobId = 103,
  kBypassSwitchId = 104,
  kMeterId = 105,
  kBackgroundId = 106,
  kOversampleSwitchId = 107
};

enum class EControl
{
  kSwitch,
  kKnob,
  kMeter
};

struct ControlRow
{
  EControl kind;
  int bitmapId;
  const DremolinLayout::Bitmap& bitmap;
  int param;  // -1: none
};

// Attach order: index 0 is the background, so these become indices 1 to 6.
const ControlRow kControls[] = {
    {EControl::kSwitch, kBypassSwitchId, DremolinLayout::kBypass, kBypass},
    {EControl::kKnob, kProcessKnobId, DremolinLayout::kProcess, kProcess},
    {EControl::kKnob, kOutputKnobId, DremolinLayout::kOutput, kOutput},
    {EControl::kKnob, kDeEsserKnobId, DremolinLayout::kDeEsser, kDeEsser},
    {EControl::kMeter, kMeterId, DremolinLayout::kMeter, -1},
    {EControl::kSwitch, kOversampleSwitchId, DremolinLayout::kOversample, kOversample},
};

const IRECT kProductPageArea(DremolinLayout::kProductPage.left, DremolinLayout::kProductPage.top,
                             DremolinLayout::kProductPage.right,
                             DremolinLayout::kProductPage.bottom);

// The path of a bitmap's file, as the editor loads it.
std::string FileOf(const DremolinLayout::Bitmap& bitmap)
{
  return std::string(DremolinLayout::kImageFolder) + bitmap.file;
}

constexpr double kKnobGearing = 4.0;

}  // namespace

IGraphics* MakeGraphics(IPlugVST3* plug, int width, int height, int fps)
{
  IGraphicsLinux* pGraphics = new IGraphicsLinux(plug, width, height, fps);
  pGraphics->SetBundleID(kEditorBundleID);
  return pGraphics;
}

void Dremolin::CreateEditor()
{
  IGraphicsLinux* pGraphics = new IGraphicsLinux(this, kEditorWidth, kEditorHeight, 0);
  pGraphics->SetBundleID(kEditorBundleID);
  pGraphics->AttachBackground(kBackgroundId, FileOf(DremolinLayout::kBackground).c_str());

  for (const ControlRow& row : kControls)
  {
    const int x = row.bitmap.x, y = row.bitmap.y;
    const IBitmap bitmap =
        pGraphics->LoadIBitmap(row.bitmapId, FileOf(row.bitmap).c_str(), row.bitmap.frames, false);
    switch (row.kind)
    {
      case EControl::kSwitch:
        pGraphics->AttachControl(new ISwitchControl(this, x, y, row.param, &bitmap));
        break;
      case EControl::kKnob:
        pGraphics->AttachControl(
            new IKnobMultiControl(this, x, y, row.param, &bitmap, kVertical, kKnobGearing));
        break;
      case EControl::kMeter:
        mMeterIdx = pGraphics->AttachControl(new IBitmapControl(this, x, y, row.param, &bitmap));
        break;
    }
  }

  pGraphics->AttachControl(
      new IURLControl(this, kProductPageArea, DREMOLIN_PRODUCT_URL, nullptr, nullptr));
  AttachGraphics(pGraphics);
}
