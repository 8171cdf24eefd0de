// CPluginFactory: class records, instance creation, host context and the global pointer.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Strings.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Changed only by Probe's constructor and destructor, so zero means that each Probe built so far
// has also been destroyed. TearDown relies on this after the factory is gone.
int gLive = 0;     // instances alive
// Raised only by createProbe; the other create functions leave it alone. Its address also serves
// as the context registered with the class.
int gCreated = 0;  // create calls

class Probe : public SingleComponentEffect
{
public:
  Probe() { ++gLive; }
  ~Probe() override { --gLive; }
};

// The new Probe starts with one reference, and that reference goes to whoever called. The cast by
// way of IAudioProcessor is needed because the effect has more than one FUnknown base, so a direct
// conversion would be ambiguous.
FUnknown* createProbe(void* context)
{
  ++gCreated;
  EXPECT_EQ(context, &gCreated);  // the registered context comes back
  return static_cast<IAudioProcessor*>(new Probe());
}
FUnknown* createNothing(void*)
{
  return nullptr;
}
FUnknown* createThrowsBadAlloc(void*)
{
  throw std::bad_alloc();
}
FUnknown* createThrows(void*)
{
  throw std::runtime_error("broken");
}

// Records made here have ids that differ only in lastWord, so one factory can hold several of them
// as long as each gets its own word.
PClassInfo2 record(uint32 lastWord, const char* name)
{
  PClassInfo2 c;
  makeTUID(c.cid, 0xF2AEE70D, 0x00DE4F4E, 0x54455354, lastWord);
  c.cardinality = PClassInfo::kManyInstances;
  copyField(c.category, sizeof(c.category), kVstAudioEffectClass);
  copyField(c.name, sizeof(c.name), name);
  c.classFlags = kSimpleModeSupported;
  copyField(c.subCategories, sizeof(c.subCategories), "Fx");
  // Left empty so that the Unicode record has to answer an empty vendor too, not the factory's own
  // "Maker".
  copyField(c.vendor, sizeof(c.vendor), "");
  copyField(c.version, sizeof(c.version), "3.0.0");
  copyField(c.sdkVersion, sizeof(c.sdkVersion), "VST 3.6.12");
  return c;
}

class PluginFactory : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // These globals outlive each fixture object, so counts from an earlier test would carry over
    // without this reset.
    gLive = gCreated = 0;
    factory = new CPluginFactory(
        PFactoryInfo("Maker", "https://example.invalid", "a@b.invalid", PFactoryInfo::kUnicode));
    cls = record(0x31323334, "Probe");
    // This class takes index 0 in each test of the fixture; classes that a test registers itself
    // come after it.
    ASSERT_TRUE(factory->registerClass(&cls, createProbe, &gCreated));
  }
  void TearDown() override
  {
    // A test that gives up the last reference itself sets factory to null. Otherwise the release
    // must reach 0, which shows that the test left no extra reference on the factory.
    if (factory)
    {
      EXPECT_EQ(0u, factory->release());
    }
    EXPECT_EQ(0, gLive);
  }
  CPluginFactory* factory = nullptr;
  PClassInfo2 cls;
};

TEST_F(PluginFactory, ReportsItsInformationAndTheCopiedRecord)
{
  PFactoryInfo fi;
  ASSERT_EQ(kResultOk, factory->getFactoryInfo(&fi));
  EXPECT_STREQ("Maker", fi.vendor);
  EXPECT_STREQ("https://example.invalid", fi.url);
  EXPECT_STREQ("a@b.invalid", fi.email);
  EXPECT_EQ(16, fi.flags);

  // The factory copied the record: changing ours afterwards changes nothing.
  PClassInfo2 original = cls;
  copyField(cls.name, sizeof(cls.name), "Changed");
  ASSERT_EQ(1, factory->countClasses());
  PClassInfo2 c2;
  ASSERT_EQ(kResultOk, factory->getClassInfo2(0, &c2));
  // Compares the whole record byte for byte, including what follows the terminator in each text
  // field.
  EXPECT_EQ(0, std::memcmp(&c2, &original, sizeof(c2)));

  PClassInfo c1;
  ASSERT_EQ(kResultOk, factory->getClassInfo(0, &c1));
  EXPECT_TRUE(iidEqual(c1.cid, original.cid));
  // The number behind kManyInstances, written out so that a changed constant would show up here.
  // The category text and the flags 16 and 2 are spelled out in the same way.
  EXPECT_EQ(0x7FFFFFFF, c1.cardinality);
  EXPECT_STREQ("Audio Module Class", c1.category);
  EXPECT_STREQ("Probe", c1.name);

  PClassInfoW cw;
  ASSERT_EQ(kResultOk, factory->getClassInfoUnicode(0, &cw));
  EXPECT_TRUE(iidEqual(cw.cid, original.cid));
  EXPECT_EQ(u"Probe", std::u16string(cw.name));
  EXPECT_EQ(u"3.0.0", std::u16string(cw.version));
  EXPECT_EQ(u"VST 3.6.12", std::u16string(cw.sdkVersion));
  EXPECT_EQ(u"", std::u16string(cw.vendor));
  EXPECT_STREQ("Fx", cw.subCategories);
  EXPECT_EQ(2u, cw.classFlags);
}

TEST_F(PluginFactory, BadArgumentsGetInvalidArgument)
{
  PFactoryInfo fi;
  PClassInfo c1;
  PClassInfo2 c2;
  PClassInfoW cw;
  EXPECT_EQ(kInvalidArgument, factory->getFactoryInfo(nullptr));
  // With one class registered only index 0 is valid: -1 lies below the range, 1 is the first index
  // past the end and 1000 is far beyond it.
  for (int32 index : {-1, 1, 1000})
  {
    EXPECT_EQ(kInvalidArgument, factory->getClassInfo(index, &c1)) << index;
    EXPECT_EQ(kInvalidArgument, factory->getClassInfo2(index, &c2)) << index;
    EXPECT_EQ(kInvalidArgument, factory->getClassInfoUnicode(index, &cw)) << index;
  }
  EXPECT_EQ(kInvalidArgument, factory->getClassInfo(0, nullptr));
  EXPECT_EQ(kInvalidArgument, factory->getClassInfo2(0, nullptr));
  EXPECT_EQ(kInvalidArgument, factory->getClassInfoUnicode(0, nullptr));
  // Starts as a non-null pointer, so finding null after the call proves that createInstance
  // cleared it even though it refused the arguments.
  void* obj = &fi;
  EXPECT_EQ(kInvalidArgument, factory->createInstance(nullptr, IAudioProcessor::iid, &obj));
  EXPECT_EQ(nullptr, obj);
  EXPECT_EQ(kInvalidArgument, factory->createInstance(cls.cid, nullptr, &obj));
  EXPECT_EQ(kInvalidArgument, factory->createInstance(cls.cid, IAudioProcessor::iid, nullptr));
  EXPECT_FALSE(factory->registerClass(nullptr, createProbe));
  EXPECT_FALSE(factory->registerClass(&cls, nullptr));
  EXPECT_EQ(1, factory->countClasses());
  // The bad calls were turned away before any create function ran.
  EXPECT_EQ(0, gCreated);
}

TEST_F(PluginFactory, CreatesIndependentInstancesWithOneReferenceEach)
{
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(kResultOk, factory->createInstance(cls.cid, IComponent::iid, &a));
  ASSERT_EQ(kResultOk, factory->createInstance(cls.cid, IAudioProcessor::iid, &b));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(2, gLive);
  // A void* must be cast back to the interface it was requested as. The IComponent and
  // IAudioProcessor parts of an object have different addresses, so a and b need different casts.
  auto* comp = static_cast<IComponent*>(a);
  // One reference: the next release destroys the instance.
  EXPECT_EQ(0u, comp->release());
  EXPECT_EQ(1, gLive);
  EXPECT_EQ(0u, static_cast<IAudioProcessor*>(b)->release());
  EXPECT_EQ(0, gLive);
}

TEST_F(PluginFactory, RefusesUnknownClassesAndInterfacesLeavingNothingAlive)
{
  // The class id with each word least significant byte first, one byte off, all zero.
  TUID swapped, oneOff, zero = {};
  // Each word is reversed by bytes, for example 0xF2AEE70D becomes 0x0DE7AEF2. A lookup that mixed
  // up the byte order of ids would accept this one.
  makeTUID(swapped, 0x0DE7AEF2, 0x4E4FDE00, 0x54534554, 0x34333231);
  std::memcpy(oneOff, cls.cid, 16);
  // A single flipped bit in the last byte: the comparison has to cover all 16 bytes to notice it.
  oneOff[15] ^= 1;
  struct Case
  {
    const char* name;
    const char* cid;
    const char* iid;
  };
  const Case cases[] = {
      {"swapped bytes", swapped, IComponent::iid},
      {"one byte off", oneOff, IComponent::iid},
      {"zero id", zero, IComponent::iid},
      {"interface the object lacks", cls.cid, IPluginFactory::iid},
      {"unknown interface", cls.cid, zero},
  };
  for (const Case& c : cases)
  {
    void* obj = &gLive;
    EXPECT_EQ(kNoInterface, factory->createInstance(c.cid, c.iid, &obj)) << c.name;
    EXPECT_EQ(nullptr, obj) << c.name;
    // In the last two cases a Probe is built before its interface query fails, so the factory has
    // to release it again or it would stay alive here.
    EXPECT_EQ(0, gLive) << c.name;
  }
  EXPECT_EQ(2, gCreated);  // only the two with the right class id constructed anything
}

TEST_F(PluginFactory, FailingCreateFunctionsAreReportedNotThrown)
{
  struct Case
  {
    const char* name;
    CPluginFactory::CreateFunc f;
    // Last word of the class id. It differs in each row because the records registered by earlier
    // rows stay in the factory, next to the one from SetUp.
    uint32 word;
    tresult expected;
  };
  const Case cases[] = {
      {"null", createNothing, 1, kOutOfMemory},
      {"bad_alloc", createThrowsBadAlloc, 2, kOutOfMemory},
      {"other exception", createThrows, 3, kInternalError},
  };
  for (const Case& c : cases)
  {
    PClassInfo2 r = record(c.word, c.name);
    ASSERT_TRUE(factory->registerClass(&r, c.f));
    void* obj = &gLive;
    // A null result and bad_alloc both come back as kOutOfMemory, while the runtime_error becomes
    // kInternalError. An exception that got through the factory would end the test here.
    EXPECT_EQ(c.expected, factory->createInstance(r.cid, IComponent::iid, &obj)) << c.name;
    EXPECT_EQ(nullptr, obj) << c.name;
  }
}

TEST_F(PluginFactory, AnswersItsInterfacesAndKeepsTheHostContext)
{
  for (const char* iid :
       {FUnknown::iid, IPluginFactory::iid, IPluginFactory2::iid, IPluginFactory3::iid})
  {
    void* obj = nullptr;
    ASSERT_EQ(kResultOk, factory->queryInterface(iid, &obj));
    // IPluginFactory3 extends the older factory interfaces, so one address answers all four ids.
    EXPECT_EQ(static_cast<IPluginFactory3*>(factory), obj);
    // Gives back the reference that the query added; otherwise the final release below could not
    // reach 0.
    factory->release();
  }
  void* obj = factory;
  EXPECT_EQ(kNoInterface, factory->queryInterface(IComponent::iid, &obj));
  EXPECT_EQ(nullptr, obj);

  vst3host::HostApplication first, second;
  ASSERT_EQ(kResultOk, factory->setHostContext(static_cast<IHostApplication*>(&first)));
  // The host object reports 0 while nobody holds it, so this 1 is the factory's own reference.
  EXPECT_EQ(1u, first.refCount());
  EXPECT_EQ(static_cast<FUnknown*>(static_cast<IHostApplication*>(&first)),
            factory->getHostContext());
  ASSERT_EQ(kResultOk, factory->setHostContext(static_cast<IHostApplication*>(&second)));
  EXPECT_EQ(0u, first.refCount());
  EXPECT_EQ(1u, second.refCount());
  // The last release lets go of the context too.
  EXPECT_EQ(0u, factory->release());
  // The factory is already destroyed; null keeps TearDown from releasing it again.
  factory = nullptr;
  EXPECT_EQ(0u, second.refCount());
}

TEST(FactoryGlobal, DestructorClearsTheGlobalPointerOnlyWhenItIsThisFactory)
{
  auto* a = new CPluginFactory(PFactoryInfo());
  auto* b = new CPluginFactory(PFactoryInfo());
  // A plain assignment that adds no reference: the later addRef takes a from 1 to 2.
  gPluginFactory = a;
  EXPECT_EQ(0u, b->release());
  EXPECT_EQ(a, gPluginFactory);
  EXPECT_EQ(2u, a->addRef());
  EXPECT_EQ(1u, a->release());
  EXPECT_EQ(a, gPluginFactory);
  EXPECT_EQ(0u, a->release());
  EXPECT_EQ(nullptr, gPluginFactory);
}

TEST(FactoryUnicode, ConvertsUtf8AndStaysInsideTheFields)
{
  auto* f = new CPluginFactory(PFactoryInfo());
  // The name is 10 bytes of UTF-8 but 7 UTF-16 units: the accented letter shrinks from 2 bytes to
  // 1 unit, and the note symbol turns from 4 bytes into a surrogate pair.
  PClassInfo2 r = record(9, "Caf\xC3\xA9 \xF0\x9F\x8E\xB5");  // "Café 🎵"
  // A version that fills its field to the last byte with no terminator.
  std::memset(r.version, 'v', sizeof(r.version));
  ASSERT_TRUE(f->registerClass(&r, createProbe, &gCreated));
  PClassInfoW w;
  ASSERT_EQ(kResultOk, f->getClassInfoUnicode(0, &w));
  EXPECT_EQ(u"Caf\u00E9 \U0001F3B5", std::u16string(w.name));
  // The wide field keeps its last place for the terminator, so 63 of the characters arrive.
  EXPECT_EQ(std::u16string(63, u'v'), std::u16string(w.version));
  EXPECT_EQ(0u, f->release());
}

}  // namespace
