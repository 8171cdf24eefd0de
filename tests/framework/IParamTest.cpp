// The parameter object: definition rules, the mapping between real and normalised values,
// the host texts and the limits applied to values from outside.
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/iplug/IParam.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The plug-in's five kinds of parameter, defined as the plug-in defines them.
enum class Def
{
  kProcess,
  kOutput,
  kDeEsser,
  kSwitch
};

// Case names for the parameterised tests: the definition and the case's numbers, so that a
// case keeps its name from one run to the next.
const char* DefName(Def def)
{
  switch (def)
  {
    case Def::kProcess: return "Process";
    case Def::kOutput: return "Output";
    case Def::kDeEsser: return "De-Esser";
    case Def::kSwitch: return "Switch";
  }
  return "?";
}

// The last argument of InitDouble is already a shape, and the SetShape that follows replaces it:
// Process ends with 2, not 1. The arguments after the name are the default, minimum, maximum and
// step.
void Define(IParam& p, Def def)
{
  switch (def)
  {
    case Def::kProcess:
      p.InitDouble("Process", 0.0, 0.0, 1.0, 0.01, "%", "", 1.0);
      p.SetShape(2.0);
      break;
    case Def::kOutput:
      p.InitDouble("Output", 0.0, -12.0, 12.0, 0.01, "%", "", 1.0);
      p.SetShape(1.0);
      break;
    case Def::kDeEsser:
      p.InitDouble("De-Esser", 0.0, 0.0, 60.0, 0.01, "%", "", 1.0);
      p.SetShape(1.0);
      break;
    case Def::kSwitch: p.InitInt("Bypass", 0, 0, 1, "", ""); break;
  }
}

struct MappingCase
{
  Def def;
  double normalized;
  double real;  // expected FromNormalized, exactly
};

// Googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// MappingCase. Without it the case would be printed as raw bytes.
void PrintTo(const MappingCase& c, std::ostream* os)
{
  *os << DefName(c.def) << " " << c.normalized << " -> " << c.real;
}

class FromNormalized : public ::testing::TestWithParam<MappingCase>
{};

TEST_P(FromNormalized, GivesTheRealValueExactly)
{
  IParam p;
  Define(p, GetParam().def);
  // The comparison is exact, so the expected values in the list are written with the arithmetic of
  // the mapping, such as -12.0 + 0.123 * 24.0, and not as rounded decimals.
  EXPECT_EQ(p.FromNormalized(GetParam().normalized), GetParam().real);
  p.SetNormalized(GetParam().normalized);
  EXPECT_EQ(p.Value(), GetParam().real);
}

// Output at 0.123 gives -12 + 2.952 = -9.048, which lies between two steps of 0.01: real
// parameters are not rounded to their step.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromNormalized,
    ::testing::Values(
        // Process: real = n^2 (the middle of its travel is 0.25); no rounding to the step.
        MappingCase{Def::kProcess, 0.0, 0.0}, MappingCase{Def::kProcess, 0.5, 0.25},
        MappingCase{Def::kProcess, 1.0, 1.0},
        MappingCase{Def::kProcess, 0.3, 0.0 + std::pow(0.3, 2.0) * 1.0},
        // Output and De-Esser are linear.
        MappingCase{Def::kOutput, 0.0, -12.0}, MappingCase{Def::kOutput, 0.5, 0.0},
        MappingCase{Def::kOutput, 1.0, 12.0},
        MappingCase{Def::kOutput, 0.123, -12.0 + 0.123 * 24.0},
        MappingCase{Def::kDeEsser, 0.5, 30.0}, MappingCase{Def::kDeEsser, 1.0, 60.0},
        // Integers round to the step: 0.5 rounds up.
        MappingCase{Def::kSwitch, 0.0, 0.0}, MappingCase{Def::kSwitch, 0.49, 0.0},
        MappingCase{Def::kSwitch, 0.5, 1.0}, MappingCase{Def::kSwitch, 1.0, 1.0}));

struct InverseCase
{
  Def def;
  double real;
  double normalized;
};

void PrintTo(const InverseCase& c, std::ostream* os)
{
  *os << DefName(c.def) << " " << c.real << " -> " << c.normalized;
}

class ToNormalized : public ::testing::TestWithParam<InverseCase>
{};

TEST_P(ToNormalized, GivesTheNormalisedValueOfTheLimitedRealValue)
{
  IParam p;
  Define(p, GetParam().def);
  EXPECT_DOUBLE_EQ(p.ToNormalized(GetParam().real), GetParam().normalized);
}

// Real values are limited before they are converted: 20 on Output counts as 12 and gives 1.0.
// Process goes back through the square root, so 0.25 gives 0.5. The Switch at 0.5 stays 0.5, so
// this direction neither rounds nor truncates an integer parameter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToNormalized,
    ::testing::Values(InverseCase{Def::kProcess, 0.25, 0.5}, InverseCase{Def::kProcess, 1.0, 1.0},
                      InverseCase{Def::kProcess, -1.0, 0.0}, InverseCase{Def::kProcess, 4.0, 1.0},
                      InverseCase{Def::kOutput, 0.0, 0.5}, InverseCase{Def::kOutput, 20.0, 1.0},
                      InverseCase{Def::kOutput, -13.0, 0.0}, InverseCase{Def::kDeEsser, 15.0, 0.25},
                      InverseCase{Def::kSwitch, 1.0, 1.0}, InverseCase{Def::kSwitch, 0.5, 0.5}));

TEST(IParamDefinition, HostFactsOfThePluginsParameters)
{
  struct Row
  {
    Def def;
    // 0 for the real parameters although they have a step of 0.01; the switch has 1, its maximum
    // minus its minimum.
    int stepCount;
    // Output's default of 0.0 is the middle of -12..12, hence 0.5.
    double defaultNormalized;
    // Follows from the step: 0.01 needs two decimals, whole numbers none.
    int decimals;
  };
  const Row rows[] = {{Def::kProcess, 0, 0.0, 2},
                      {Def::kOutput, 0, 0.5, 2},
                      {Def::kDeEsser, 0, 0.0, 2},
                      {Def::kSwitch, 1, 0.0, 0}};
  for (const Row& row : rows)
  {
    IParam p;
    Define(p, row.def);
    EXPECT_EQ(p.GetHostStepCount(), row.stepCount) << p.GetNameForHost();
    EXPECT_DOUBLE_EQ(p.GetDefaultNormalized(), row.defaultNormalized) << p.GetNameForHost();
    EXPECT_EQ(p.GetDisplayPrecision(), row.decimals) << p.GetNameForHost();
    EXPECT_EQ(p.Value(), p.GetDefault()) << p.GetNameForHost();
  }
}

TEST(IParamDefinition, MaximumIsRaisedAndAZeroShapeIsIgnored)
{
  IParam i;
  // The maximum of 2 lies below the minimum of 3.
  i.InitInt("i", 3, 3, 2);
  EXPECT_EQ(i.GetMax(), 4.0);  // at least min + 1

  IParam d;
  d.InitDouble("d", 0.0, 1.0, 1.0, 0.5);
  EXPECT_EQ(d.GetMax(), 1.5);  // at least min + step
  EXPECT_EQ(d.GetDisplayPrecision(), 1);

  IParam s;
  s.InitDouble("s", 0.0, 0.0, 1.0, 0.01, "", "", 3.0);
  // With a shape of 0, n^0 would be 1 and every position would map to the maximum. The earlier 3
  // stays in force, so 0.5 gives 0.125.
  s.SetShape(0.0);
  EXPECT_EQ(s.GetShape(), 3.0);
  EXPECT_EQ(s.FromNormalized(0.5), std::pow(0.5, 3.0));
}

TEST(IParamValues, ValuesFromOutsideAreLimitedAndNotANumberIsIgnored)
{
  IParam p;
  Define(p, Def::kProcess);
  // 0.36 is neither the default nor a limit, so ignoring NaN can be told apart from resetting or
  // limiting the value.
  p.Set(0.36);
  p.SetNormalized(kNaN);
  EXPECT_EQ(p.Value(), 0.36);
  p.Set(kNaN);
  EXPECT_EQ(p.Value(), 0.36);

  // Below 0 would give a positive value through the square; it is limited to 0 first.
  p.SetNormalized(-0.5);
  EXPECT_EQ(p.Value(), 0.0);
  p.SetNormalized(7.0);
  EXPECT_EQ(p.Value(), 1.0);

  p.Set(-1.0);
  EXPECT_EQ(p.Value(), 0.0);
  // Infinity can be compared with the range and is limited to the maximum, whereas NaN is dropped.
  p.Set(kInf);
  EXPECT_EQ(p.Value(), 1.0);

  // A fractional real value of an integer parameter is stored truncated toward zero, the
  // whole number its readers take from it.
  IParam sw;
  Define(sw, Def::kSwitch);
  // Set truncates where SetNormalized rounds: 0.5 gives 0 here but 1 in the FromNormalized cases.
  sw.Set(0.5);
  EXPECT_EQ(sw.Value(), 0.0);
  EXPECT_EQ(sw.Int(), 0);
  EXPECT_FALSE(sw.Bool());
  EXPECT_EQ(sw.GetNormalized(), 0.0);
  sw.Set(0.999);
  EXPECT_EQ(sw.Value(), 0.0);
  sw.Set(1.0);
  EXPECT_EQ(sw.Value(), 1.0);
  IParam steps;
  steps.InitInt("Steps", 0, -3, 3);
  // Toward zero, so -2.7 becomes -2; rounding down would give -3.
  steps.Set(-2.7);
  EXPECT_EQ(steps.Value(), -2.0);
  steps.Set(-0.5);
  EXPECT_EQ(steps.Value(), 0.0);
  // -0.0 compares equal to 0.0, so the line above cannot tell them apart; the sign bit can.
  EXPECT_FALSE(std::signbit(steps.Value())) << "no negative zero";
}

struct TextCase
{
  Def def;
  double normalized;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
  *os << DefName(c.def) << " " << c.normalized << " -> \"" << c.text << "\"";
}

class HostText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(HostText, ShowsTheRealValue)
{
  IParam p;
  Define(p, GetParam().def);
  char buf[64];
  // The text is made from the value passed in, not from the stored one, which is still the default
  // here.
  ASSERT_TRUE(p.GetDisplayForHost(GetParam().normalized, buf, sizeof(buf)));
  EXPECT_STREQ(buf, GetParam().text);
}

// Output at 0.75 is -12 + 0.75 * 24 = 6, shown with two decimals. The Switch at 0.7 is rounded to
// 1 before it is printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostText,
    ::testing::Values(TextCase{Def::kProcess, 0.5, "0.25"}, TextCase{Def::kProcess, 1.0, "1.00"},
                      TextCase{Def::kOutput, 0.0, "-12.00"}, TextCase{Def::kOutput, 0.5, "0.00"},
                      TextCase{Def::kOutput, 0.75, "6.00"}, TextCase{Def::kDeEsser, 0.5, "30.00"},
                      TextCase{Def::kDeEsser, 2.0, "60.00"},  // limited to 0..1 first
                      TextCase{Def::kSwitch, 0.0, "0"}, TextCase{Def::kSwitch, 0.7, "1"}));

TEST(IParamText, NotANumberOrNoBufferGivesNoText)
{
  IParam p;
  Define(p, Def::kOutput);
  // The initial x shows that a refused value empties the buffer and does not leave old text in it.
  char buf[16] = "x";
  EXPECT_FALSE(p.GetDisplayForHost(kNaN, buf, sizeof(buf)));
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(p.GetDisplayForHost(0.5, nullptr, 16));
  // A size of 0 leaves no room even for the terminator.
  EXPECT_FALSE(p.GetDisplayForHost(0.5, buf, 0));
}

TEST(IParamText, ReadsNumbersBackAndRefusesOtherText)
{
  IParam p;
  Define(p, Def::kOutput);
  struct Row
  {
    const char* text;
    bool ok;
    double normalized;
  };
  // 6 gives (6 + 12) / 24 = 0.75, and 99 is limited to 12. Surrounding spaces and the parameter's
  // own % label are accepted; another unit, trailing characters, nan and inf are not.
  const Row rows[] = {{"0.00", true, 0.5},  {"6", true, 0.75},    {" -12 ", true, 0.0},
                      {"6 %", true, 0.75},  {"99", true, 1.0},    {"", false, 0.0},
                      {"loud", false, 0.0}, {"6 dB", false, 0.0}, {"nan", false, 0.0},
                      {"inf", false, 0.0},  {"1.5.2", false, 0.0}};
  for (const Row& row : rows)
  {
    // Lies outside 0..1, so it shows whether a refused text left the result untouched.
    double n = -1.0;
    EXPECT_EQ(p.GetNormalizedFromDisplay(row.text, &n), row.ok) << '"' << row.text << '"';
    if (row.ok)
      EXPECT_DOUBLE_EQ(n, row.normalized) << row.text;
    else
      EXPECT_EQ(n, -1.0) << row.text;
  }
  EXPECT_FALSE(p.GetNormalizedFromDisplay(nullptr, nullptr));
}

}  // namespace
