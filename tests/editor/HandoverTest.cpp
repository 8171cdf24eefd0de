// The hand-over of values from the audio thread to the editor: one thread publishes meter
// values and automation as fast as it can while the editor ticks and redraws on another. Run
// under ThreadSanitizer too (label "threads"): no data race, and no value is ever seen
// half-written or out of thin air.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "tests/editor/EditorTestSupport.h"
#include "platform/igraphics/IGraphics.h"
#include "platform/igraphics/IKnobMultiControl.h"

namespace {

class TestGraphics : public IGraphics
{
public:
  TestGraphics(IPlugBase* plug) : IGraphics(plug, 120, 80) {}
  Steinberg::IPlugView* CreatePlugView() override { return nullptr; }
};

// The values the audio side publishes: k / 4096 for k = 0..4096, every one exactly
// representable, so a torn or invented value cannot pass for one of them.
bool IsPublished(double v)
{
  const double k = v * 4096.0;
  return k >= 0.0 && k <= 4096.0 && k == std::floor(k);
}

TEST(Handover, EditorSeesOnlyWholePublishedValuesWhileTheAudioThreadWrites)
{
  static_assert(std::atomic<double>::is_always_lock_free, "the hand-over must be lock-free");
  RecordingPlug plug;
  PixelImage strip(20, 20 * 61, 0xFF336699u);
  const IBitmap bmp(&strip, 20, 20 * 61, 61);
  TestGraphics g(&plug);
  const int meter = g.AttachControl(new IBitmapControl(&plug, 0, 0, -1, &bmp));
  const int knob =
      g.AttachControl(new IKnobMultiControl(&plug, 40, 0, RecordingPlug::kKnobParam, &bmp));

  std::atomic<bool> stop{false};
  std::atomic<long> published{0};
  std::thread audio([&] {
    long i = 0;
    while (!stop.load(std::memory_order_relaxed))
    {
      const double v = static_cast<double>(i % 4097) / 4096.0;
      g.SetControlFromPlug(meter, v);
      g.SetParameterFromPlug(RecordingPlug::kKnobParam, 1.0 - v, true);
      ++i;
      published.store(i, std::memory_order_relaxed);
    }
  });

  int ticks = 0, bad = 0;
  while (ticks < 2000 || published.load() < 100000)
  {
    g.Tick();
    ++ticks;
    bad += !IsPublished(g.GetControl(meter)->GetValue());
    bad += !IsPublished(g.GetControl(knob)->GetValue());
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(bad, 0);

  // After the writer stops, the next tick shows its very last values.
  const long n = published.load();
  const double last = static_cast<double>((n - 1) % 4097) / 4096.0;
  g.Tick();
  EXPECT_DOUBLE_EQ(g.GetControl(meter)->GetValue(), last);
  EXPECT_DOUBLE_EQ(g.GetControl(knob)->GetValue(), 1.0 - last);
  EXPECT_TRUE(plug.calls.empty()) << "values from the audio side are never sent back to the host";
}

}  // namespace
