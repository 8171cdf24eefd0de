// The glue between host buffers and ProcessDoubleReplacing: channel pointers, mono, 32-bit
// conversion, blocks longer than the scratch, the host-side bypass and empty calls.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/TestPlug.h"

namespace {

// Writes out[c][k] = 2 * in[c][k] + c + 1 and records each call's pointers and length.
class GluePlug : public TestPlug
{
public:
  // Both channels are used without a null check, so the glue has to supply two valid pointers each
  // way, even for mono. The added c + 1 differs per channel, so swapped channels show up in the
  // results.
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override
  {
    calls.push_back({{inputs[0], inputs[1]}, {outputs[0], outputs[1]}, nFrames});
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < nFrames; ++k)
        outputs[c][k] = 2.0 * inputs[c][k] + (c + 1);
  }
  // Holds the pointers, not the samples: reading through them later shows what the buffer contains
  // at that moment.
  struct Call
  {
    double* in[2];
    double* out[2];
    int frames;
  };
  std::vector<Call> calls;
};

// Host-style buffers: one vector per channel plus the pointer array a host passes. The samples
// climb from 0 to 1.5 in steps of 0.25 and restart every 7 frames, 0.5 lower per channel; frame 8
// of channel 1 is 0.25 - 0.5 = -0.25. Float holds these values exactly, so the tests can compare
// with equality.
template <typename T>
struct Buffers
{
  Buffers(int channels, int frames) : data(channels, std::vector<T>(frames))
  {
    for (int c = 0; c < channels; ++c)
      for (int k = 0; k < frames; ++k)
        data[c][k] = static_cast<T>(0.25 * (k % 7) - 0.5 * c);
    // These point into data, so a copied Buffers would still refer to the samples of the original.
    for (auto& ch : data)
      ptrs.push_back(ch.data());
  }
  std::vector<std::vector<T>> data;
  std::vector<T*> ptrs;
};

TEST(BlockGlue, SixtyFourBitStereoBuffersArePassedDirectly)
{
  GluePlug plug;
  Buffers<double> in(2, 100), out(2, 100);
  plug.ProcessBlock(in.ptrs.data(), 2, out.ptrs.data(), 2, 100);
  ASSERT_EQ(plug.calls.size(), 1u);
  EXPECT_EQ(plug.calls[0].in[0], in.ptrs[0]);
  EXPECT_EQ(plug.calls[0].in[1], in.ptrs[1]);
  EXPECT_EQ(plug.calls[0].out[0], out.ptrs[0]);
  EXPECT_EQ(plug.calls[0].out[1], out.ptrs[1]);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 100; ++k)
      ASSERT_EQ(out.data[c][k], 2.0 * in.data[c][k] + (c + 1));
}

TEST(BlockGlue, InPlaceBuffersWork)
{
  GluePlug plug;
  Buffers<double> io(2, 64);
  // Processing overwrites the input, so the expected values need a copy taken first.
  const auto before = io.data;
  plug.ProcessBlock(io.ptrs.data(), 2, io.ptrs.data(), 2, 64);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 64; ++k)
      ASSERT_EQ(io.data[c][k], 2.0 * before[c][k] + (c + 1));
}

TEST(BlockGlue, MonoGetsASilentSecondInputAndAScratchSecondOutput)
{
  GluePlug plug;
  Buffers<double> in(1, 50), out(1, 50);
  plug.ProcessBlock(in.ptrs.data(), 1, out.ptrs.data(), 1, 50);
  ASSERT_EQ(plug.calls.size(), 1u);
  const auto& call = plug.calls[0];
  EXPECT_EQ(call.in[0], in.ptrs[0]);
  EXPECT_NE(call.in[1], nullptr);
  EXPECT_NE(call.out[1], nullptr);
  // GluePlug writes 2 * 0 + 2 = 2 to the second output. Sharing that buffer with the silent input
  // or with the host's single channel would spoil one of them.
  EXPECT_NE(call.out[1], call.in[1]);
  EXPECT_NE(call.out[1], out.ptrs[0]);
  for (int k = 0; k < 50; ++k)
    ASSERT_EQ(out.data[0][k], 2.0 * in.data[0][k] + 1.0);

  // The scratch input is silent again for the next block, although the chain wrote the
  // scratch output.
  plug.ProcessBlock(in.ptrs.data(), 1, out.ptrs.data(), 1, 50);
  for (int k = 0; k < 50; ++k)
    ASSERT_EQ(plug.calls[1].in[1][k], 0.0);
}

TEST(BlockGlue, ThirtyTwoBitBuffersGoThroughDoubleScratch)
{
  GluePlug plug;
  Buffers<float> in(2, 80), out(2, 80);
  plug.ProcessBlock(in.ptrs.data(), 2, out.ptrs.data(), 2, 80);
  ASSERT_EQ(plug.calls.size(), 1u);
  // The expected value is computed in double and narrowed once at the end, the same path the
  // samples take through the scratch.
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 80; ++k)
      ASSERT_EQ(out.data[c][k], static_cast<float>(2.0 * double(in.data[c][k]) + (c + 1)));

  // Mono and in place together: the one host buffer is both the source and the target of the
  // conversion.
  Buffers<float> io(1, 80);
  const auto before = io.data;
  plug.ProcessBlock(io.ptrs.data(), 1, io.ptrs.data(), 1, 80);
  for (int k = 0; k < 80; ++k)
    ASSERT_EQ(io.data[0][k], static_cast<float>(2.0 * double(before[0][k]) + 1.0));
}

TEST(BlockGlue, BlocksLongerThanTheScratchAreProcessedInPieces)
{
  for (bool is64 : {true, false})
  {
    GluePlug plug;
    // A host that announces blocks longer than the scratch may hold.
    plug.SetBlockSize(IPlugBase::kMaxScratchFrames * 4);
    // Three full pieces and a remainder of 17 frames, so the last piece is a short one.
    const int frames = 3 * IPlugBase::kMaxScratchFrames + 17;
    if (is64)
    {
      Buffers<double> in(1, frames), out(1, frames);
      plug.ProcessBlock(in.ptrs.data(), 1, out.ptrs.data(), 1, frames);
      for (int k = 0; k < frames; ++k)
        ASSERT_EQ(out.data[0][k], 2.0 * in.data[0][k] + 1.0) << k;
    }
    else
    {
      Buffers<float> in(2, frames), out(2, frames);
      plug.ProcessBlock(in.ptrs.data(), 2, out.ptrs.data(), 2, frames);
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < frames; ++k)
          ASSERT_EQ(out.data[c][k], static_cast<float>(2.0 * double(in.data[c][k]) + (c + 1)));
    }
    int total = 0;
    for (const auto& call : plug.calls)
    {
      EXPECT_LE(call.frames, IPlugBase::kMaxScratchFrames);
      total += call.frames;
    }
    EXPECT_EQ(total, frames);
    // Smaller pieces would also add up to the right total; the count of 4 shows that each piece is
    // as long as the scratch allows.
    EXPECT_EQ(plug.calls.size(), 4u);
  }
}

TEST(BlockGlue, HostBypassCopiesInputsToOutputs)
{
  GluePlug plug;
  plug.SetBypassed(true);
  Buffers<double> in(2, 30), out(2, 30);
  plug.ProcessBlock(in.ptrs.data(), 2, out.ptrs.data(), 2, 30);
  // Bypass skips the plug-in's processing altogether; the glue does the copying.
  EXPECT_TRUE(plug.calls.empty());
  EXPECT_EQ(out.data, in.data);

  Buffers<float> fin(1, 30), fout(1, 30);
  plug.ProcessBlock(fin.ptrs.data(), 1, fout.ptrs.data(), 1, 30);
  EXPECT_EQ(fout.data, fin.data);

  // An output without an input becomes silence.
  Buffers<double> out2(2, 30);
  // The pointer array still holds two inputs, but the count says 1, and the count decides. Channel
  // 1 of out2 starts with the ramp at -0.5, so the zeros must have been written by the call.
  plug.ProcessBlock(in.ptrs.data(), 1, out2.ptrs.data(), 2, 30);
  EXPECT_EQ(out2.data[0], in.data[0]);
  EXPECT_EQ(out2.data[1], std::vector<double>(30, 0.0));
}

TEST(BlockGlue, EmptyCallsTouchNoBuffer)
{
  GluePlug plug;
  Buffers<double> in(2, 10), out(2, 10);
  // The output starts with the ramp and not with zeros, so clearing it would be noticed as well as
  // processing it.
  const auto before = out.data;
  plug.ProcessBlock(in.ptrs.data(), 2, out.ptrs.data(), 2, 0);
  plug.ProcessBlock(in.ptrs.data(), 2, out.ptrs.data(), 2, -5);
  // The cast gives the null pointer the 64-bit sample type, which a bare nullptr does not convey.
  plug.ProcessBlock(in.ptrs.data(), 2, static_cast<double**>(nullptr), 2, 10);
  plug.ProcessBlock(in.ptrs.data(), 2, out.ptrs.data(), 0, 10);
  EXPECT_TRUE(plug.calls.empty());
  EXPECT_EQ(out.data, before);
}

TEST(BlockGlue, MissingChannelsReadAsSilenceAndExtraOutputsAreZeroed)
{
  GluePlug plug;
  Buffers<double> out(3, 20);
  // GluePlug writes to both of its outputs, so the null entry has to be replaced by another buffer
  // before the call. The third output lies beyond the plug-in's two and is cleared by the glue.
  double* outs[3] = {out.ptrs[0], nullptr, out.ptrs[2]};
  plug.ProcessBlock(static_cast<double**>(nullptr), 0, outs, 3, 20);
  ASSERT_EQ(plug.calls.size(), 1u);
  for (int k = 0; k < 20; ++k)
  {
    ASSERT_EQ(out.data[0][k], 1.0);  // 2 * 0 + 1
    ASSERT_EQ(out.data[2][k], 0.0);
  }
}

}  // namespace
