// The exports as a caller sees them, through the shared library: without
// a QApplication QorModemEntry shows and stores nothing; the library hands
// out its two names and none of the libraries it is made of.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdlib>

#include "modemlink/modemlink.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

TEST(ModemlinkApi, WithoutAnApplicationNothingIsShownOrStored) {
  const auto install = testsupport::make_temp_dir("install");
  ::setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
  plclink::OpenRecord record{};
  std::array<std::int16_t, kModemEntryKinds> kinds{};
  kinds[1] = 1;
  std::array<std::int32_t, kModemEntryKinds> contexts{};
  std::int32_t kind = 7;
  EXPECT_EQ(QorModemEntry(&record, "SETUP", 0, "COM", "", contexts.data(), 68, kinds.data(),
                          kModemEntryKinds, &kind, kModemEntryNormal),
            kModemEntryCancel);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(record.port_kind, 0);
  EXPECT_FALSE(std::filesystem::exists(install / "KELM_QORCOMM.INI"));
  EXPECT_EQ(QorModemEntry(nullptr, "SETUP", 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0),
            kModemEntryCancel);
  EXPECT_EQ(SetModemCallHelp(nullptr), 0);
}

// The libraries that link the language resources keep them to themselves,
// so that each keeps its own language when both are loaded.
TEST(ModemlinkApi, NoLibraryHandsOutTheResourceLoader) {
  for (const char* name : {"libmodemlink.so", "libplccmd.so"}) {
    void* handle = ::dlopen(testsupport::built_program(name).c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_EQ(::dlsym(handle, "_ZN12plcresources17current_resourcesEv"), nullptr) << name;
    EXPECT_EQ(::dlsym(handle, "_ZN12plcresources11load_stringB5cxx11EiSt17basic_string_viewIcSt11char_traitsIcEE"),
              nullptr)
        << name;
    ::dlclose(handle);
  }
  EXPECT_NE(::dlsym(RTLD_DEFAULT, "QorModemEntry"), nullptr);
}

}  // namespace
