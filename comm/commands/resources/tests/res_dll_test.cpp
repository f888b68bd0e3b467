// The resource search: the language asked for, then the user's language,
// then English, each in its language folder (or beside the program when no
// resource folder is installed); the message only when all are missing.
#include "plcresources/res_dll.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "plcresources/message_box.h"
#include "testsupport/environment.h"

namespace {

using namespace plcresources;
namespace fs = std::filesystem;

// Language folder names as the installed resource folder has them.
std::string folder_name(int language, int tool_code) {
  static const char* names[] = {"Japanese", "English", "Chinese_s", "Chinese_t", "Korean",
                                "Spanish",  "Italian", "German",    "French",    "Thai"};
  // Out-of-range codes use "English", which is the folder the unknown-language case expects.
  std::string name = language >= 0 && language <= 9 ? names[language] : "English";
  // Adds digits the way the loader does: tool 201 gives "English002", tool 1 or 101 with language
  // 0 gives "Japanese" or "Japanese001".
  if (tool_code != -1 && tool_code / 100 != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", tool_code / 100);
    name += digits;
  }
  return name;
}

// Collects texts instead of printing them, so a test can check whether and what the loader
// reported.
class RecordingBox final : public MessageBox {
 public:
  void show_ok(std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

class ResDllTest : public ::testing::Test {
 protected:
  // The current resources are cleared so a module from an earlier test cannot answer load_string
  // here.
  void SetUp() override {
    root_ = testsupport::make_temp_dir("res");
    set_message_box(&box_);
    set_current_resources(nullptr);
  }
  // Restores the headless box so later tests do not write into a destroyed fixture member.
  void TearDown() override { set_message_box(nullptr); }

  // With a resource folder, each language and tool maps to root_/folder_name. Without one, the
  // hook always gives nothing, so root_/bin acts as the program folder. The system language is
  // fixed per search.
  ResourceSearch search(int system_language, bool with_resource_folder = true) {
    ResourceSearch s;
    if (with_resource_folder) {
      s.language_folder = [this](int language, int tool) -> std::optional<fs::path> {
        return root_ / folder_name(language, tool);
      };
    } else {
      s.language_folder = [](int, int) -> std::optional<fs::path> { return std::nullopt; };
    }
    s.system_language = [system_language] { return system_language; };
    s.program_folder = root_ / "bin";
    return s;
  }

  // A resource file whose string 1 names the file, so a test sees which
  // one was loaded.
  void add(const std::string& relative) {
    // String 1 holds the file's own relative path, which loaded_file reads back.
    testsupport::write_file(root_ / relative, "[String]\r\n1=" + relative + "\r\n");
  }

  fs::path root_;
  RecordingBox box_;
};

std::string loaded_file(const CResDll& dll) {
  // Gives "none" without a module and "?" when the module lacks string 1.
  return dll.module() ? dll.module()->string(1).value_or("?") : std::string("none");
}

TEST_F(ResDllTest, SearchOrderAndFallbacks) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int tool;
    int language;
    int system_language;
    std::string expected_file;
    int expected_language;
  };
  // clang-format off
  const Case cases[] = {
      // what, files present, tool, language, system language, file loaded, language loaded
      {"English, tool 1", {"English/baseEng.res"}, 1, 1, 0, "English/baseEng.res", 1},
      {"Japanese, tool 101", {"Japanese001/baseJpn001.res", "Japanese/baseJpn.res"}, 101, 0, 1,
       "Japanese001/baseJpn001.res", 0},
      {"missing Chinese on a Japanese system", {"Japanese/baseJpn.res", "English/baseEng.res"},
       1, 2, 0, "Japanese/baseJpn.res", 0},
      {"tool 201 asked for", {"English002/baseEng002.res", "English/baseEng.res"}, 201, 1, 1,
       "English002/baseEng002.res", 1},
      {"tool 201, system path keeps only the folder's digits",
       {"German002/baseDeu.res", "German002/baseDeu002.res.not", "English/baseEng.res"}, 201, 2,
       7, "German002/baseDeu.res", 7},
      {"tool 201, English path has no digits", {"English/baseEng.res", "English002/baseEng.res"},
       201, 2, 7, "English/baseEng.res", 1},
      {"unknown language code adds no suffix", {"English/base.res"}, 0, 12, 1, "English/base.res",
       12},
      {"file names match without regard to case", {"English/BASEENG.RES"}, 0, 1, 1,
       "English/BASEENG.RES", 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty root so files from earlier cases cannot be found.
    fs::remove_all(root_);
    for (const auto& file : c.files) add(file);
    CResDll dll(search(c.system_language));
    EXPECT_TRUE(dll.LoadFor(c.tool, c.language, "base"));
    EXPECT_EQ(loaded_file(dll), c.expected_file);
    EXPECT_EQ(dll.language(), c.expected_language);
  }
  // Every case finds a file, so no message may have been shown.
  EXPECT_TRUE(box_.shown.empty());
}

TEST_F(ResDllTest, LoadTakesTheRecordOrTheSystemLanguage) {
  add("Korean/baseKor.res");
  add("German/baseDeu.res");
  plclink::OpenRecord record{};
  record.language = plclink::kLanguageKorean;
  // Tool 5 gives 5 / 100 = 0, so neither the name nor the folder carries digits.
  record.tool_code = 5;
  CResDll dll(search(plclink::kLanguageGerman));
  dll.Load(&record, "base");
  EXPECT_EQ(loaded_file(dll), "Korean/baseKor.res");
  EXPECT_EQ(dll.loaded_language(), plclink::kLanguageKorean);

  // A null record skips the requested language and loads the system language, German.
  dll.Load(nullptr, "base");
  EXPECT_EQ(loaded_file(dll), "German/baseDeu.res") << "no record: the system language";
  EXPECT_EQ(dll.loaded_language(), plclink::kLanguageGerman);
}

// Thai, French and English are all missing, so the message names the French path and language ends
// at English.
TEST_F(ResDllTest, NothingFoundShowsTheMessageWithTheSystemLanguagePath) {
  CResDll dll(search(plclink::kLanguageFrench));
  EXPECT_FALSE(dll.LoadFor(0, plclink::kLanguageThai, "base"));
  EXPECT_FALSE(dll.loaded());
  EXPECT_EQ(dll.language(), plclink::kLanguageEnglish);
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0],
            "Can't find Resource DLL [" + (root_ / "French" / "baseFra.res").string() + "] !!!");
  // A failed search must leave the cleared current resources untouched.
  EXPECT_EQ(current_resources(), nullptr);
}

TEST_F(ResDllTest, WithoutAResourceFolderTheFileIsTakenFromTheProgramFolder) {
  add("bin/commresEng.res");
  CResDll dll(search(plclink::kLanguageJapanese, /*with_resource_folder=*/false));
  EXPECT_TRUE(dll.LoadFor(0, plclink::kLanguageEnglish, "commres"));
  EXPECT_EQ(loaded_file(dll), "bin/commresEng.res");
}

// The module stays current after Free and after the loader is destroyed; string 2 is absent, so
// the fallback is returned.
TEST_F(ResDllTest, LoadedFileBecomesTheCurrentResourcesAndOutlivesFree) {
  add("English/baseEng.res");
  {
    CResDll dll(search(plclink::kLanguageEnglish));
    ASSERT_TRUE(dll.LoadFor(0, plclink::kLanguageEnglish, "base"));
    dll.Free();
    EXPECT_FALSE(dll.loaded());
  }
  EXPECT_EQ(load_string(1), "English/baseEng.res");
  EXPECT_EQ(load_string(2, "fallback"), "fallback");
}

TEST_F(ResDllTest, InstalledSearchTakesTheLanguageFoldersOfTheResourceFolder) {
  add("English002/baseEng002.res");
  add("install/Japanese/baseJpn.res");
  ::setenv("PLCSUITE_INSTALL_DIR", (root_ / "install").c_str(), 1);
  {
    CResDll dll;
    EXPECT_TRUE(dll.LoadFor(0, plclink::kLanguageJapanese, "base"))
        << "without a resource folder of its own the installation holds the languages";
    EXPECT_EQ(loaded_file(dll), "install/Japanese/baseJpn.res");
  }
  ASSERT_TRUE(platform::registry::set_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager",
                                             "ResourceLocation", root_.string()));
  CResDll dll;
  EXPECT_TRUE(dll.LoadFor(201, plclink::kLanguageEnglish, "base"));
  EXPECT_EQ(loaded_file(dll), "English002/baseEng002.res");
}

// Only the part before "_", "." or "@" picks the language, apart from zh_TW. "C", "POSIX", an
// unlisted language and an empty locale give 1.
TEST(LocaleLanguage, PrimaryLanguageDecides) {
  const std::pair<const char*, int> cases[] = {
      {"ja_JP.UTF-8", 0}, {"en_US.UTF-8", 1}, {"zh_CN.UTF-8", 2},
      {"zh_TW.Big5", 3},  {"zh_HK.UTF-8", 2}, {"ko_KR", 4},
      {"es_ES", 5},       {"it_IT", 6},       {"de_DE@euro", 7},
      {"fr_CA", 8},       {"th_TH", 9},       {"C", 1},
      {"POSIX", 1},       {"pt_BR", 1},       {"", 1},
  };
  for (const auto& [locale, code] : cases)
    EXPECT_EQ(language_code_of_locale(locale), code) << locale;
}

TEST(ResourceModuleFile, StringsCaptionsAndControlTextsKeepTheirBytes) {
  const fs::path file = testsupport::make_temp_dir("module") / "x.res";
  // CP932 bytes pass through unchanged.
  const std::string japanese = "\x90\xDA\x91\xB1\x92\x86";
  // The key " 130 " is trimmed by parse_id. The [Other] section is skipped, so its key 1 must not
  // appear as string 1.
  testsupport::write_file(file, "; comment\r\n[String]\r\n129=" + japanese +
                                    "\r\n130 = spaced \r\n[Dialog 102]\r\nCaption=Connect\r\n"
                                    "2=Cancel\r\n[Other]\r\n1=ignored\r\n");
  const auto module = ResourceModule::load(file);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->string(129), japanese);
  EXPECT_EQ(module->string(130), "spaced");
  EXPECT_EQ(module->string(1), std::nullopt);
  EXPECT_EQ(module->dialog_caption(102), "Connect");
  EXPECT_EQ(module->control_text(102, 2), "Cancel");
  // A missing file gives null instead of an empty module.
  EXPECT_EQ(ResourceModule::load(file.parent_path() / "missing.res"), nullptr);
}

}  // namespace
