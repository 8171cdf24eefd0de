// The module as a host sees it before any instance exists: its factory, the one class record
// and instance creation.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "tests/plugin/PluginFixture.h"

namespace dremolin_test {
namespace {

// Compared and passed on as raw bytes in this order; the tests below show that another order or a
// single changed bit names no class.
const unsigned char kClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                    'T',  'a',  'r',  'n',  'D',  'M',  'R',  '1'};

TEST(Factory, InformationAndTheOneClassRecordAreAsRegistered)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  EXPECT_EQ(module->factoryInfoResult(), kResultOk);
  const PFactoryInfo& info = module->factoryInfo();
  EXPECT_STREQ(info.vendor, "Tarnwheel");
  EXPECT_STREQ(info.url, DREMOLIN_MAKER_URL);
  EXPECT_STREQ(info.email, DREMOLIN_MAKER_EMAIL);
  EXPECT_EQ(info.flags, 16);

  // The factory's own count and the list the host gathered while loading have to agree before the
  // record is used.
  ASSERT_EQ(module->factory()->countClasses(), 1);
  ASSERT_EQ(module->classes().size(), 1u);
  const vst3host::ClassRecord& rec = module->classes()[0];
  // Fatal, because the fields of info2 are read straight after.
  ASSERT_TRUE(rec.hasInfo2);
  const PClassInfo2& c = rec.info2;
  // memcmp and not a string comparison: the id contains a zero byte, at which a string comparison
  // would stop.
  EXPECT_EQ(std::memcmp(c.cid, kClassId, 16), 0);
  EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(c.category, "Audio Module Class");
  EXPECT_STREQ(c.name, "Dremolin");
  EXPECT_EQ(c.classFlags, 2u);
  EXPECT_STREQ(c.subCategories, "Fx");
  EXPECT_STREQ(c.vendor, "");
  EXPECT_STREQ(c.version, "3.0.0");
  EXPECT_STREQ(c.sdkVersion, "VST 3.6.12");
  // Every text is stored with the rest of its field zeroed.
  for (std::size_t i = std::strlen(c.name); i < sizeof(c.name); ++i)
    ASSERT_EQ(c.name[i], 0) << i;
  // Starts at the terminator itself, so both the end of the text and the padding behind it are
  // checked.
  for (std::size_t i = std::strlen(c.sdkVersion); i < sizeof(c.sdkVersion); ++i)
    ASSERT_EQ(c.sdkVersion[i], 0) << i;
  // The wide-character record is a separate answer of the factory and has to name the same class.
  ASSERT_TRUE(rec.hasInfoW);
  EXPECT_EQ(std::memcmp(rec.infoW.cid, kClassId, 16), 0);
  EXPECT_EQ(rec.name, "Dremolin");
}

// Loads the shared object by hand, so that the test owns every reference to the factory.
class RawModule
{
public:
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed load
  // leaves the three pointers null and the test has to check them before calling.
  RawModule()
  {
    const vst3host::BundleCheck check = vst3host::checkBundle(DREMOLIN_BUNDLE);
    EXPECT_TRUE(check.ok) << check.error;
    // RTLD_NOW resolves the functions at once, so an unresolved one fails here and not in the
    // middle of a test. RTLD_LOCAL keeps the module's symbols out of later lookups by other
    // libraries.
    mHandle = dlopen(check.soPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(mHandle, nullptr) << dlerror();
    if (!mHandle)
      return;
    entry = reinterpret_cast<bool (*)(void*)>(dlsym(mHandle, "ModuleEntry"));
    exit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"));
    getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mHandle, "GetPluginFactory"));
  }
  // Only unloads the library and does not call ModuleExit. The test has to call exit and release
  // every object first, because their code goes away with the library.
  ~RawModule()
  {
    if (mHandle)
      dlclose(mHandle);
  }
  bool (*entry)(void*) = nullptr;
  bool (*exit)() = nullptr;
  IPluginFactory* (*getFactory)() = nullptr;

private:
  void* mHandle = nullptr;
};

TEST(Factory, OneFactoryWhileReferencedAndANewOneAfterTheLastRelease)
{
  RawModule raw;
  ASSERT_TRUE(raw.entry && raw.exit && raw.getFactory);
  // The module is entered before the factory is asked for, and left only after the last object has
  // gone.
  ASSERT_TRUE(raw.entry(nullptr));

  // Each call of getFactory hands out a reference of its own: two calls give the same pointer with
  // a count of 2, and addRef makes it 3.
  IPluginFactory* first = raw.getFactory();
  ASSERT_NE(first, nullptr);
  IPluginFactory* second = raw.getFactory();
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->addRef(), 3u);  // two callers and this test
  EXPECT_EQ(first->release(), 2u);
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(first->release(), 0u);  // destroyed

  // The earlier pointers are dead now. The new one is not compared with them, since the allocator
  // may reuse the address; it is checked for complete contents instead.
  IPluginFactory* again = raw.getFactory();
  ASSERT_NE(again, nullptr);
  PFactoryInfo info;
  ASSERT_EQ(again->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Tarnwheel");
  ASSERT_EQ(again->countClasses(), 1);
  PClassInfo c;
  ASSERT_EQ(again->getClassInfo(0, &c), kResultOk);
  EXPECT_EQ(std::memcmp(c.cid, kClassId, 16), 0);
  EXPECT_STREQ(c.name, "Dremolin");

  // Instances outlive their factory.
  void* obj = nullptr;
  // The parameter type is a character pointer, but what it points to is the 16 raw bytes of the
  // id, not text.
  ASSERT_EQ(again->createInstance(reinterpret_cast<FIDString>(kClassId), IComponent::iid, &obj),
            kResultOk);
  // The factory's count reaches 0 although the instance is alive, so an instance holds no
  // reference to it.
  EXPECT_EQ(again->release(), 0u);
  auto* component = static_cast<IComponent*>(obj);
  EXPECT_EQ(component->initialize(nullptr), kResultOk);
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(component->release(), 0u);

  // Called after the instance and the factory are gone, and before the destructor of raw unloads
  // the library.
  EXPECT_TRUE(raw.exit());
}

TEST(Factory, CreationWithAnyOtherClassIdAnswersNoInterface)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  IPluginFactory* factory = module->factory();

  // Seventeen wrong ids: one with the bytes reordered and sixteen with a single changed byte.
  std::vector<std::vector<unsigned char>> wrongIds;
  // The four words least significant byte first.
  wrongIds.push_back(
      {0x0D, 0xE7, 0xAE, 0xF2, 0x4E, 0x4F, 0xDE, 0x00, 'n', 'r', 'a', 'T', '1', 'R', 'M', 'D'});
  for (int i = 0; i < 16; ++i)  // one byte changed
  {
    std::vector<unsigned char> id(kClassId, kClassId + 16);
    // Flips the lowest bit of one position per id, which proves that each of the 16 bytes takes
    // part in the comparison.
    id[i] ^= 0x01;
    wrongIds.push_back(id);
  }
  for (const auto& id : wrongIds)
  {
    // A non-null start value, so that the check for null shows the factory really cleared the
    // pointer on refusal.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(
        factory->createInstance(reinterpret_cast<FIDString>(id.data()), IComponent::iid, &obj),
        kNoInterface);
    EXPECT_EQ(obj, nullptr);
  }
}

TEST(Factory, CreationForAnInterfaceTheObjectLacksLeavesNoInstance)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  // The class id is right this time, so the refusal comes from the interface query; the result
  // pointer has to be cleared in this case too.
  void* obj = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(module->factory()->createInstance(reinterpret_cast<FIDString>(kClassId), IPlugView::iid,
                                              &obj),
            kNoInterface);
  EXPECT_EQ(obj, nullptr);  // the leak checker sees whether the instance went too
}

// Runs once for each of four interfaces, since an instance may be requested through any of them
// and has to start with the same single reference.
TEST(Factory, EveryCreationIsANewIndependentInstanceWithOneReference)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  IPluginFactory* factory = module->factory();
  const TUID* iids[] = {&IComponent::iid, &IAudioProcessor::iid, &IEditController::iid,
                        &IUnitInfo::iid};
  for (const TUID* iid : iids)
  {
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kClassId), *iid, &a), kResultOk);
    ASSERT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kClassId), *iid, &b), kResultOk);
    ASSERT_NE(a, b);
    auto* ua = static_cast<FUnknown*>(a);
    auto* ub = static_cast<FUnknown*>(b);
    // The query adds a second reference to each instance, so the releases at the end count 1 and
    // then 0.
    auto* ca = queryInterfaceOf<IEditController>(ua);
    auto* cb = queryInterfaceOf<IEditController>(ub);
    ASSERT_TRUE(ca && cb);
    ca->initialize(nullptr);
    cb->initialize(nullptr);
    // Only the first instance is changed. The second keeps the default of 0.5, which would not
    // hold if the two shared their parameters.
    EXPECT_EQ(ca->setParamNormalized(kOutputId, 1.0), kResultOk);
    EXPECT_EQ(ca->getParamNormalized(kOutputId), 1.0);
    EXPECT_EQ(cb->getParamNormalized(kOutputId), 0.5);
    ca->terminate();
    cb->terminate();
    EXPECT_EQ(ca->release(), 1u);
    EXPECT_EQ(cb->release(), 1u);
    EXPECT_EQ(ua->release(), 0u);
    EXPECT_EQ(ub->release(), 0u);
  }
}

TEST(Factory, QueriesAddAReferenceOnlyWhenTheyAnswer)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  void* obj = nullptr;
  ASSERT_EQ(module->factory()->createInstance(reinterpret_cast<FIDString>(kClassId),
                                              IAudioProcessor::iid, &obj),
            kResultOk);
  auto* processor = static_cast<IAudioProcessor*>(obj);
  void* other = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(processor->queryInterface(IPlugView::iid, &other), kNoInterface);
  EXPECT_EQ(other, nullptr);
  // Going from 1 to 2 shows that the refused query above added nothing.
  EXPECT_EQ(processor->addRef(), 2u);
  EXPECT_EQ(processor->release(), 1u);
  IUnitInfo* units = queryInterfaceOf<IUnitInfo>(processor);
  ASSERT_NE(units, nullptr);
  // The query had raised the count to 2, so this release leaves 1: all interfaces of an instance
  // share one count.
  EXPECT_EQ(units->release(), 1u);
  EXPECT_EQ(processor->release(), 0u);
}

}  // namespace
}  // namespace dremolin_test
