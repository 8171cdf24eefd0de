/*
 * Converts a parameter between its real range, the host's normalized 0 to 1 and display text. An
 * Init call sets the range, step and shape on which the conversions rest, so it comes first.
 * FromNormalized and ToNormalized hold the shape curve and its inverse, and the setters and text
 * methods go through them, except Set, which takes a real value.
 */
#include "platform/iplug/IParam.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vst3/base.h"

namespace {

using Steinberg::copyField;

// Decimals needed to show a step exactly: 0.01 gives 2, 0.5 gives 1, 1 gives 0.
int DecimalsOfStep(double step)
{
  if (!(step > 0.0) || !std::isfinite(step))
    return 0;
  int decimals = 0;
  double scaled = step;
  // The tolerance absorbs binary rounding. A step of 0.25 goes 0.25, 2.5, 25 and gives 2; one that
  // never becomes whole, such as a third, stops at the cap.
  while (decimals < IParam::kMaxDisplayPrecision &&
         std::fabs(scaled - std::floor(scaled + 0.5)) > 1e-9 * (scaled > 1.0 ? scaled : 1.0))
  {
    scaled *= 10.0;
    ++decimals;
  }
  return decimals;
}

}  // namespace

IParam::IParam() = default;

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label,
                     const char* group)
{
  mType = kTypeInt;
  copyField(mName, kMaxNameLen, name);
  copyField(mLabel, kMaxLabelLen, label);
  copyField(mGroup, kMaxGroupLen, group);
  mMin = minVal;
  mMax = maxVal;
  // Keeps the range at least one step wide, so ToNormalized has something to divide by: 5 to 5
  // becomes 5 to 6.
  if (mMax < mMin + 1.0)
    mMax = mMin + 1.0;
  mStep = 1.0;
  mShape = 1.0;
  mDisplayPrecision = 0;
  mDefault = defaultVal;
  mValue.store(mDefault, std::memory_order_release);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, const char* group, double shape)
{
  mType = kTypeDouble;
  copyField(mName, kMaxNameLen, name);
  copyField(mLabel, kMaxLabelLen, label);
  copyField(mGroup, kMaxGroupLen, group);
  mMin = minVal;
  mMax = maxVal;
  mStep = step;
  if (mMax < mMin + mStep)
    mMax = mMin + mStep;
  mDisplayPrecision = DecimalsOfStep(step);
  // SetShape ignores 0, so this makes a zero shape linear instead of keeping one from an earlier
  // Init.
  mShape = 1.0;
  SetShape(shape);
  mDefault = defaultVal;
  mValue.store(mDefault, std::memory_order_release);
}

void IParam::SetShape(double shape)
{
  if (shape != 0.0)
    mShape = shape;
}

int IParam::Int() const
{
  // Every stored value lies in [min, max] or is the definition's default, so it fits an int.
  return static_cast<int>(Value());
}

void IParam::Set(double value)
{
  // NaN would slip through both comparisons below and be stored.
  if (std::isnan(value))
    return;
  if (value < mMin)
    value = mMin;
  else if (value > mMax)
    value = mMax;
  if (mType == kTypeInt)
    value = std::trunc(value) + 0.0;  // + 0.0: -0.5 gives 0, not negative zero
  mValue.store(value, std::memory_order_release);
}

void IParam::SetNormalized(double normalizedValue)
{
  if (std::isnan(normalizedValue))
    return;
  normalizedValue = Steinberg::clampNormalized(normalizedValue);
  // Needs no pass through Set: FromNormalized has already rounded integers and capped the result.
  mValue.store(FromNormalized(normalizedValue), std::memory_order_release);
}

double IParam::FromNormalized(double normalizedValue) const
{
  double real = mMin + std::pow(normalizedValue, mShape) * (mMax - mMin);
  // Rounds to nearest, where Set truncates: 0.5 on a linear range of 0 to 3 is 1.5 and gives 2.
  if (mType == kTypeInt)
    real = std::floor(real / mStep + 0.5) * mStep;
  if (real > mMax)
    real = mMax;
  return real;
}

double IParam::ToNormalized(double realValue) const
{
  const double range = mMax - mMin;
  if (!(range > 0.0))
    return 0.0;
  double r = realValue;
  if (r < mMin)
    r = mMin;
  else if (r > mMax)
    r = mMax;
  // Undoes the power in FromNormalized: with shape 2 on 0 to 100, 0.5 maps to 25, and 25 maps back
  // to 0.5.
  return std::pow((r - mMin) / range, 1.0 / mShape);
}

int IParam::GetHostStepCount() const
{
  if (mType != kTypeInt || !(mStep > 0.0))
    return 0;
  // Counts steps, not values: 0 to 3 gives 3.
  return static_cast<int>((mMax - mMin) / mStep + 0.5);
}

bool IParam::GetDisplayForHost(double normalizedValue, char* buf, int bufSize) const
{
  if (buf == nullptr || bufSize <= 0)
    return false;
  buf[0] = 0;
  if (std::isnan(normalizedValue))
    return false;
  normalizedValue = Steinberg::clampNormalized(normalizedValue);
  const double real = FromNormalized(normalizedValue);
  if (mType == kTypeInt)
    std::snprintf(buf, bufSize, "%d", static_cast<int>(real));
  else
    std::snprintf(buf, bufSize, "%.*f", mDisplayPrecision, real);
  return true;
}

bool IParam::GetNormalizedFromDisplay(const char* text, double* normalizedValue) const
{
  if (text == nullptr || normalizedValue == nullptr)
    return false;
  char* end = nullptr;
  const double real = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan", which are refused here.
  if (end == text || !std::isfinite(real))
    return false;
  while (std::isspace(static_cast<unsigned char>(*end)))
    ++end;
  const std::size_t labelLen = std::strlen(mLabel);
  // The label is optional but case-sensitive: with "dB", both "-6" and "-6 dB" are read, and "-6
  // db" fails at the end check.
  if (labelLen > 0 && std::strncmp(end, mLabel, labelLen) == 0)
  {
    end += labelLen;
    while (std::isspace(static_cast<unsigned char>(*end)))
      ++end;
  }
  if (*end != 0)
    return false;
  *normalizedValue = ToNormalized(real);
  return true;
}
