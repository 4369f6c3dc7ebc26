// What a desktop is given to offer vesk: the desktop entry, the scheme file type it
// opens and the icons it shows. The entry and the type must name each other, the
// desktop's own tools must accept them, and the type must tell a scheme from other JSON.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/command_run.h"
#include "support/picture_file.h"
#include "support/scratch_directory.h"

namespace {

using test_support::runCommand;
using test_support::shellQuoted;

const std::string kEntry = std::string(VESK_SOURCE_DIR) + "/src/shell/vesk.desktop";
const std::string kMimeXml = std::string(VESK_SOURCE_DIR) + "/packaging/vesk-mime.xml";
const std::string kSchemeType = "application/x-vesk-scheme+json";

bool have(const std::string& tool) { return runCommand("command -v " + tool).status == 0; }

// The value of `key=` in the entry, "" when it has none.
std::string entryValue(const std::string& entry, const std::string& key) {
  const std::size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size() + 2;
  return entry.substr(from, entry.find('\n', from) - from);
}

// A mime folder under `share` with the scheme type and, when asked, the system's types;
// the environment that has the desktop tools look there alone.
std::string mimeDatabaseIn(const std::filesystem::path& share, bool withSystemTypes) {
  const auto packages = share / "mime" / "packages";
  std::filesystem::create_directories(packages);
  std::filesystem::copy_file(kMimeXml, packages / "vesk.xml");
  if (withSystemTypes)
    std::filesystem::copy_file("/usr/share/mime/packages/freedesktop.org.xml", packages / "freedesktop.org.xml");
  return "XDG_DATA_HOME=" + shellQuoted((share / "home").string()) + " XDG_DATA_DIRS=" + shellQuoted(share.string()) +
         " ";
}

}  // namespace

TEST(DesktopFiles, EntryOpensSchemeFilesWithTheBuiltIcon) {
  const std::string entry = test_support::readFile(kEntry);
  ASSERT_FALSE(entry.empty());
  EXPECT_NE(entryValue(entry, "Exec").find(" %f"), std::string::npos) << "no file is handed to vesk";
  EXPECT_EQ(entryValue(entry, "MimeType"), kSchemeType + ";");
  EXPECT_NE(test_support::readFile(kMimeXml).find("<mime-type type=\"" + kSchemeType + "\">"), std::string::npos)
      << kMimeXml << " does not define the type the entry opens";
  EXPECT_NE(entryValue(entry, "Keywords"), "");
  const std::string icon = entryValue(entry, "Icon");
  for (int size : {48, 128, 256}) {
    const std::string file = std::string(VESK_ICON_DIR) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/" +
                             icon + ".png";
    const auto picture = test_support::readPicture(file);
    ASSERT_TRUE(picture.has_value()) << file;
    EXPECT_EQ(picture->width, size) << file;
    EXPECT_EQ(picture->height, size) << file;
    EXPECT_EQ(picture->colourType, 6) << file << " is not RGBA";  // PNG_COLOR_TYPE_RGB_ALPHA
  }
}

// Silent: no error, warning or hint.
TEST(DesktopFiles, DesktopToolsAcceptEntryAndType) {
  if (!have("desktop-file-validate") || !have("update-mime-database")) GTEST_SKIP() << "no desktop-file-utils here";
  const test_support::CommandRun validated = runCommand("desktop-file-validate " + shellQuoted(kEntry));
  EXPECT_EQ(validated.status, 0);
  EXPECT_EQ(validated.out + validated.err, "");

  test_support::ScratchDirectory scratch("vesk_mime");
  const std::string environment = mimeDatabaseIn(scratch.path(), false);
  const test_support::CommandRun updated =
      runCommand(environment + "update-mime-database " + shellQuoted((scratch.path() / "mime").string()));
  EXPECT_EQ(updated.status, 0);
  EXPECT_EQ(updated.out + updated.err, "");
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "mime" / "application" / "x-vesk-scheme+json.xml"));
}

// The type as a desktop finds it, from the file's name and content, beside the system's
// own types.
TEST(DesktopFiles, SchemeTypeIsToldFromOtherJson) {
  if (!have("gio") || !have("update-mime-database") || !std::filesystem::exists("/usr/share/mime/packages/freedesktop.org.xml"))
    GTEST_SKIP() << "no gio or shared-mime-info here";
  test_support::ScratchDirectory scratch("vesk_mime");
  const std::string environment = mimeDatabaseIn(scratch.path(), true);
  ASSERT_EQ(runCommand(environment + "update-mime-database " + shellQuoted((scratch.path() / "mime").string())).status, 0);
  struct Case {
    std::string name, content, type;
  };
  const Case cases[] = {
      {"simpson3.json", test_support::readFile(std::string(VESK_SOURCE_DIR) + "/examples/simpson3.json"), kSchemeType},
      {"settings.json", "{\"window\": {\"width\": 640}, \"links\": [\"a\", \"b\"]}\n", "application/json"},
      {"notes.txt", "\"firstLink\" is a field of a scheme slot\n", "text/plain"},
  };
  for (const Case& c : cases) {
    const auto file = scratch.path() / c.name;
    ASSERT_TRUE(test_support::writeFile(file, c.content));
    const test_support::CommandRun r =
        runCommand(environment + "gio info -a standard::content-type " + shellQuoted(file.string()));
    EXPECT_NE(r.out.find("standard::content-type: " + c.type + "\n"), std::string::npos) << c.name << ":\n" << r.out << r.err;
  }
}

// The entry as a desktop starts it: in the home directory, with the file it is opened on
// as one argument however it is named, or with none. A stand-in vesk on PATH writes
// down what it was given.
TEST(DesktopFiles, EntryStartsVeskAtHomeWithTheFile) {
  if (!have("gio") || runCommand("gio help launch").status != 0) GTEST_SKIP() << "no gio launch here";
  test_support::ScratchDirectory scratch("vesk_launch");
  const auto bin = scratch.path() / "bin", home = scratch.path() / "home", record = scratch.path() / "record";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(home);
  ASSERT_TRUE(test_support::writeFile(bin / "vesk", "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$(pwd)\" \"$#\" \"$*\" > " +
                                                        shellQuoted(record.string()) + ".part\nmv " +
                                                        shellQuoted(record.string() + ".part") + " " +
                                                        shellQuoted(record.string()) + "\n"));
  std::filesystem::permissions(bin / "vesk", std::filesystem::perms::owner_all);
  const std::string scheme = (scratch.path() / "my scheme; 'one'.json").string();
  const std::string environment = "HOME=" + shellQuoted(home.string()) + " PATH=" + shellQuoted(bin.string()) + ":\"$PATH\" ";
  struct Case {
    std::string arguments, expected;
  };
  const Case cases[] = {
      {" " + shellQuoted(scheme), home.string() + "|1|" + scheme + "\n"},
      {"", home.string() + "|0|\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(record);
    const test_support::CommandRun r = runCommand(environment + "gio launch " + shellQuoted(kEntry) + c.arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    // gio does not wait for what it starts.
    for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test_support::readFile(record), c.expected) << "gio launch" << c.arguments;
  }
}
