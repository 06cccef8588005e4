// Where quorvel looks for its window module, and what it says without one.
#include "app/core/window_module_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

TEST(WindowModuleTest, LooksBesideTheProgramThenInItsInstallationThenAtTheConfiguredPrefix) {
  // The program's own folder comes first, then the relative installation folder resolved against
  // it (bin/../lib/quorvel becomes /home/me/q/lib/quorvel), then the configured prefix.
  EXPECT_EQ(WindowModulePlaces("/home/me/q/bin/quorvel", "../lib/quorvel", "/usr/local/lib/quorvel"),
            (std::vector<std::string>{"/home/me/q/bin/quorvel-window.so", "/home/me/q/lib/quorvel/quorvel-window.so",
                                      "/usr/local/lib/quorvel/quorvel-window.so"}));
  // Installed at the configured prefix: each place once.
  EXPECT_EQ(WindowModulePlaces("/usr/local/bin/quorvel", "../lib/quorvel", "/usr/local/lib/quorvel"),
            (std::vector<std::string>{"/usr/local/bin/quorvel-window.so", "/usr/local/lib/quorvel/quorvel-window.so"}));
  // Where the program is cannot be told: only the configured place.
  EXPECT_EQ(WindowModulePlaces("", "../lib/quorvel", "/usr/local/lib/quorvel"),
            (std::vector<std::string>{"/usr/local/lib/quorvel/quorvel-window.so"}));
}

TEST(WindowModuleTest, TakesTheFirstPlaceThatHoldsAFile) {
  test::TTempDir dir;
  const std::vector<std::string> places =
      WindowModulePlaces(dir.File("bin/quorvel"), "../lib/quorvel", dir.File("elsewhere"));
  // With nothing created yet, no place holds a file, so the result is empty.
  EXPECT_EQ(FindWindowModule(places), "");
  // A folder with the module's name in the first place is skipped, so the second place's regular
  // file is found.
  std::filesystem::create_directories(dir.File("bin/quorvel-window.so"));  // a folder is no module
  std::filesystem::create_directories(dir.File("lib/quorvel"));
  std::ofstream(dir.File("lib/quorvel/quorvel-window.so")) << "module";
  EXPECT_EQ(FindWindowModule(places), dir.File("lib/quorvel/quorvel-window.so"));
}

TEST(WindowModuleTest, TheMessageSaysWhatIsMissingAndWhereItLooked) {
  const std::vector<std::string> places = {"/a/quorvel-window.so", "/b/lib/quorvel/quorvel-window.so"};
  // With true, the message lists every place searched and suggests cmake --install.
  const std::string message = MissingWindowMessage(places, true);
  EXPECT_NE(message.find("quorvel-window.so is missing"), std::string::npos) << message;
  EXPECT_NE(message.find("\n  /a/quorvel-window.so\n  /b/lib/quorvel/quorvel-window.so\n"), std::string::npos)
      << message;
  EXPECT_NE(message.find("cmake --install"), std::string::npos) << message;
  const std::string without = MissingWindowMessage(places, false);
  // With false, it suggests building with the GUI option off instead.
  EXPECT_NE(without.find("-DQUORVEL_WITH_GUI=OFF"), std::string::npos) << without;
  // That variant does not list the places searched.
  EXPECT_EQ(without.find("/a/"), std::string::npos) << without;
}

}  // namespace
}  // namespace quorvel
