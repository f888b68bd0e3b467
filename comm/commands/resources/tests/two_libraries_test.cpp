// Two shared libraries that link plcresources, loaded into one process
// with two languages: each keeps its own current resources, because
// neither hands plcresources' names to the other.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

// Opens a built test library with global symbol visibility and closes it on destruction; function
// casts a looked-up symbol without checking it.
struct Library {
  explicit Library(const std::string& name) {
    handle = ::dlopen(testsupport::built_program(name).c_str(), RTLD_NOW | RTLD_GLOBAL);
  }
  ~Library() {
    if (handle != nullptr) ::dlclose(handle);
  }
  template <typename F>
  F function(const std::string& name) const {
    return reinterpret_cast<F>(::dlsym(handle, name.c_str()));
  }
  void* handle = nullptr;
};

using Load = bool (*)(const char*, const char*, int);
using Text = const char* (*)(int);

// The same library built under two names loads one file set in Japanese (0) and in English (1).
// Each one's text then reads only its own current module.
TEST(TwoLibraries, EachKeepsItsOwnLanguage) {
  const auto dir = testsupport::make_temp_dir("res");
  testsupport::write_file(dir / "textsJpn.res", "[String]\r\n1=japanese\r\n");
  testsupport::write_file(dir / "textsEng.res", "[String]\r\n1=english\r\n");
  const Library a("test_modules/libresource_user_a.so");
  const Library b("test_modules/libresource_user_b.so");
  ASSERT_NE(a.handle, nullptr) << ::dlerror();
  ASSERT_NE(b.handle, nullptr) << ::dlerror();
  ASSERT_TRUE(a.function<Load>("resource_user_a_load")(dir.c_str(), "texts", 0));
  ASSERT_TRUE(b.function<Load>("resource_user_b_load")(dir.c_str(), "texts", 1));
  EXPECT_STREQ(a.function<Text>("resource_user_a_text")(1), "japanese");
  EXPECT_STREQ(b.function<Text>("resource_user_b_text")(1), "english");
  // The mangled plcresources::current_resources must not be visible in library a. If it were
  // exported, RTLD_GLOBAL could let b bind to a's copy and share one current module.
  EXPECT_EQ(::dlsym(a.handle, "_ZN12plcresources17current_resourcesEv"), nullptr);
}

}  // namespace
