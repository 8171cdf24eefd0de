// CPluginView's defaults and the text conversions of the interface records.

#include <gtest/gtest.h>

#include <vector>

#include "platform/vst3/CPluginView.h"
#include "tools/vst3host/RunLoop.h"

using namespace Steinberg;

namespace {

TEST(CPluginView, AttachesOnlyToX11EmbedWindowsAndKeepsItsState)
{
  ViewRect r(0, 0, 762, 161);
  // Never deleted here: the view is reference counted, and the last release() of the test must
  // bring the count to 0.
  auto* v = new CPluginView(&r);
  vst3host::PlugFrame frame(nullptr);
  int parent = 0;  // any non-null address stands in for a window id

  EXPECT_EQ(kResultTrue, v->isPlatformTypeSupported("X11EmbedWindowID"));
  // The type is compared exactly, including case. The cast gives the null entry the same type as
  // the literals, without which the braced list would not compile.
  for (const char* t :
       {"HWND", "NSView", "x11embedwindowid", "", static_cast<const char*>(nullptr)})
    EXPECT_EQ(kResultFalse, v->isPlatformTypeSupported(t));
  // Each refusal has a single cause: first a wrong type with a good parent, then a null parent
  // with the right type. Neither may leave the view attached, which the removed() below confirms
  // by failing.
  EXPECT_EQ(kResultFalse, v->attached(&parent, "NSView"));
  EXPECT_EQ(kInvalidArgument, v->attached(nullptr, kPlatformTypeX11EmbedWindowID));
  EXPECT_FALSE(v->isAttached());
  EXPECT_EQ(kResultFalse, v->removed());

  // The frame is a local object whose count stays at 0, so it has to outlive the view's use of the
  // pointer.
  EXPECT_EQ(kResultOk, v->setFrame(&frame));
  EXPECT_EQ(&frame, v->getFrame());
  EXPECT_EQ(0u, frame.refCount());  // no reference is kept
  ASSERT_EQ(kResultOk, v->attached(&parent, kPlatformTypeX11EmbedWindowID));
  EXPECT_EQ(&parent, v->getParentWindow());
  // A second attachment is refused until removed() has been called, even with the same parent.
  EXPECT_EQ(kResultFalse, v->attached(&parent, kPlatformTypeX11EmbedWindowID));

  // The size is that of the rectangle given to the constructor: attaching has not changed it.
  ViewRect size;
  ASSERT_EQ(kResultOk, v->getSize(&size));
  EXPECT_EQ(762, size.getWidth());
  EXPECT_EQ(161, size.getHeight());
  EXPECT_EQ(kInvalidArgument, v->getSize(nullptr));
  EXPECT_EQ(kResultFalse, v->canResize());
  EXPECT_EQ(kResultFalse, v->onKeyDown(u'a', 0, 0));
  EXPECT_EQ(kResultFalse, v->onKeyUp(u'a', 0, 0));
  // The view is not resizable, so it answers a request for 100 by 100 by writing its own width of
  // 762 into the rectangle, and still returns kResultTrue.
  ViewRect asked(0, 0, 100, 100);
  EXPECT_EQ(kResultTrue, v->checkSizeConstraint(&asked));
  EXPECT_EQ(762, asked.getWidth());

  // Removal forgets the parent window, and releasing comes after it, so the view is not destroyed
  // while attached.
  EXPECT_EQ(kResultOk, v->removed());
  EXPECT_EQ(nullptr, v->getParentWindow());
  EXPECT_EQ(0u, v->release());
}

TEST(TextFields, Utf8ToUtf16TruncatesWholeCharactersAndTerminates)
{
  struct Case
  {
    const char* name;
    const char* in;
    // The whole size of the field in UTF-16 units, terminator included, so the text gets at most
    // units - 1.
    std::size_t units;
    std::u16string out;
  };
  // In "cut before a pair" the two letters, the two units of the pair and the zero would need 5
  // units; only 4 exist, so the pair is dropped whole and not split. "cut exactly" keeps 2 letters
  // of 3 to leave room for the zero. In the malformed rows each bad sequence becomes one U+FFFD,
  // however many bytes it has, and the good text after it is kept.
  const Case cases[] = {
      {"ascii", "Dremolin", 64, u"Dremolin"},
      {"two-byte", "Caf\xC3\xA9", 64, u"Caf\u00E9"},
      {"four-byte", "\xF0\x9F\x8E\xB5!", 64, u"\U0001F3B5!"},
      {"cut before a pair", "ab\xF0\x9F\x8E\xB5", 4, u"ab"},
      {"cut exactly", "abc", 3, u"ab"},
      {"stray continuation", "a\x80z", 64, u"a\uFFFDz"},
      {"truncated sequence", "a\xE2\x82", 64, u"a\uFFFD"},
      {"overlong", "\xC0\xAFz", 64, u"\uFFFDz"},
      {"surrogate coded", "\xED\xA0\x80x", 64, u"\uFFFDx"},
      {"null", nullptr, 8, u""},
  };
  for (const Case& c : cases)
  {
    char16 field[64];
    // The filler shows which units the conversion wrote: zeros up to the end of the field, and '#'
    // untouched beyond it.
    std::fill(std::begin(field), std::end(field), u'#');
    utf8ToField(field, c.units, c.in);
    EXPECT_EQ(c.out, std::u16string(field)) << c.name;
    // The field is zeroed to its end, not merely terminated, so no old contents stay behind the
    // text.
    for (std::size_t i = c.out.size(); i < c.units; ++i)
      EXPECT_EQ(0, field[i]) << c.name << " unit " << i;
    // With 64 units the field fills the array, and field[c.units] would lie outside it.
    if (c.units < 64)
    {
      EXPECT_EQ(u'#', field[c.units]) << c.name << ": wrote past the field";
    }
  }
}

TEST(TextFields, Utf16ToUtf8TruncatesWholeCharactersAndTerminates)
{
  struct Case
  {
    const char* name;
    std::u16string in;
    // The size of the field in bytes, terminator included.
    std::size_t bytes;
    std::string out;
  };
  // "pair does not fit" needs 1 byte for the letter, 4 for the pair and 1 for the zero, 6 in a
  // field of 4, so only the letter stays. A surrogate without its partner becomes the three bytes
  // of U+FFFD, and the text after it goes on.
  const Case cases[] = {
      {"ascii", u"Gain", 16, "Gain"},
      {"pair", u"\U0001F3B5", 16, "\xF0\x9F\x8E\xB5"},
      {"pair does not fit", u"a\U0001F3B5", 4, "a"},
      {"lone high surrogate", std::u16string(1, char16_t(0xD800)) + u"x", 16, "\xEF\xBF\xBDx"},
      {"cut exactly", u"abcd", 4, "abc"},
  };
  for (const Case& c : cases)
  {
    char field[16];
    std::fill(std::begin(field), std::end(field), '#');
    // Without a unit count the input is read up to its terminating zero.
    utf16ToField(field, c.bytes, c.in.c_str());
    EXPECT_EQ(c.out, std::string(field)) << c.name;
    if (c.bytes < 16)
    {
      EXPECT_EQ('#', field[c.bytes]) << c.name << ": wrote past the field";
    }
  }
}

TEST(TextFields, Utf16ToUtf8ReadsNoMoreUnitsThanTheBufferHolds)
{
  // Each text sits in a heap buffer of exactly its own length, without a terminating zero.
  struct Case
  {
    const char* name;
    std::u16string in;
    std::string out;
  };
  // The conversion ends at a zero or at the count, whichever comes first. A high surrogate in the
  // last unit has to be replaced without looking at the unit after it, which is outside the
  // buffer.
  const Case cases[] = {
      {"whole buffer", u"Gain", "Gain"},
      {"zero inside", std::u16string(u"ab") + char16_t(0) + u"cd", "ab"},
      {"pair split by the end", u"a" + std::u16string(1, char16_t(0xD83C)), "a\xEF\xBF\xBD"},
      {"pair at the end", u"a\U0001F3B5", "a\xF0\x9F\x8E\xB5"},
      {"empty", u"", ""},
  };
  for (const Case& c : cases)
  {
    // The vector holds just the text, so a memory checker can notice a read of even one unit too
    // many. For the empty text data() may be null, with a count of 0.
    std::vector<char16_t> units(c.in.begin(), c.in.end());
    char field[16];
    utf16ToField(field, sizeof(field), units.data(), units.size());
    EXPECT_EQ(c.out, std::string(field)) << c.name;
  }
}

TEST(TextFields, CopyFieldZeroesTheRest)
{
  char field[8];
  std::fill(std::begin(field), std::end(field), '#');
  // Ten characters into 8 bytes: seven are kept and the last byte is the zero.
  copyField(field, sizeof(field), "abcdefghij");
  EXPECT_EQ(std::string("abcdefg"), std::string(field));
  // The shorter text goes over the longer one, so bytes 2 to 7 would still show "cdefg" if only a
  // terminator were written.
  copyField(field, sizeof(field), "ab");
  for (int i = 2; i < 8; ++i)
    EXPECT_EQ(0, field[i]);
}

}  // namespace
