#pragma once
// One plug-in parameter: its definition (name, kind, range, step, shape, label, group), its
// real value, and the mapping between the real value and the normalised 0..1 value that the
// host and the editor use.
//
// Threads: the definition is written once, while the plug-in is constructed. The value is an
// atomic double, so any thread may read it while another stores it (the edit controller's
// setParamNormalized on the main thread, process on the audio thread); callers that need a
// value and its consequences to change together hold the plug-in's mutex.

#include <atomic>

class IParam
{
public:
  enum EParamType
  {
    kTypeNone = 0,
    kTypeInt,
    kTypeDouble
  };

  static constexpr int kMaxNameLen = 128;
  static constexpr int kMaxLabelLen = 32;
  static constexpr int kMaxGroupLen = 64;
  // The most decimals a step can give a real parameter's text.
  static constexpr int kMaxDisplayPrecision = 9;

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Defines an integer parameter with step 1. The maximum is raised to at least min + 1.
  // The value starts at the default.
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
               const char* group = "");
  // Defines a real parameter. The maximum is raised to at least min + step; the host text
  // shows as many decimals as the step has. The value starts at the default.
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", const char* group = "", double shape = 1.0);
  // Sets the curve of the normalised travel: real = min + n^shape * (max - min). A shape of 0
  // is ignored.
  void SetShape(double shape);

  // The real value.
  double Value() const { return mValue.load(std::memory_order_acquire); }
  // The real value truncated toward zero.
  int Int() const;
  bool Bool() const { return Int() != 0; }

  // Stores a real value limited to [min, max] (no rounding to the step); an integer
  // parameter stores it truncated toward zero, the whole number that Int() has always read
  // from it, so that its text, its editor control and its effect agree. A value that is not
  // a number changes nothing.
  void Set(double value);
  // Stores the real value of a normalised one. The normalised value is first limited to 0..1;
  // one that is not a number changes nothing.
  void SetNormalized(double normalizedValue);
  // The default value.
  void SetToDefault() { mValue.store(mDefault, std::memory_order_release); }

  // The normalised value of the current real value.
  double GetNormalized() const { return ToNormalized(Value()); }
  // Normalised value of a real value r: ((r' - min) / (max - min))^(1 / shape), r' = r limited
  // to [min, max].
  double ToNormalized(double realValue) const;
  // Real value of a normalised value n: min + n^shape * (max - min), for an integer parameter
  // rounded to the step, then limited to at most max. n is used as given.
  double FromNormalized(double normalizedValue) const;

  EParamType Type() const { return mType; }
  bool IsInteger() const { return mType == kTypeInt; }
  double GetDefault() const { return mDefault; }
  double GetDefaultNormalized() const { return ToNormalized(mDefault); }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetStep() const { return mStep; }
  double GetShape() const { return mShape; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }

  const char* GetNameForHost() const { return mName; }
  const char* GetLabelForHost() const { return mLabel; }
  const char* GetParamGroupForHost() const { return mGroup; }
  // 0 for a real parameter (continuous); the number of steps of an integer one.
  int GetHostStepCount() const;

  // The host text of the normalised value n: "%.*f" with the step's decimals for a real
  // parameter, "%d" of the value truncated toward zero for an integer one. n is limited to
  // 0..1; false (and an empty text) when n is not a number or the buffer is empty.
  bool GetDisplayForHost(double normalizedValue, char* buf, int bufSize) const;
  // Reads a host text back: a number, optionally followed by blanks and the label. Gives the
  // normalised value of the number limited to the range; false (nothing stored) for text that
  // is not such a number.
  bool GetNormalizedFromDisplay(const char* text, double* normalizedValue) const;

private:
  EParamType mType = kTypeNone;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  double mShape = 1.0;
  int mDisplayPrecision = 0;
  char mName[kMaxNameLen] = {};
  char mLabel[kMaxLabelLen] = {};
  char mGroup[kMaxGroupLen] = {};
  std::atomic<double> mValue{0.0};

  static_assert(std::atomic<double>::is_always_lock_free,
                "parameter values cross threads and must be lock-free");
};
