// The user's time zone and language come from the environment: `tovi-script` honours TZ and the
// locale variables for "date".
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tovi::library {
namespace {

// Runs the script under env with the given variables through popen and returns everything it
// prints. The environment text and the path are pasted into a shell command unquoted, so they must
// hold no spaces or shell characters. If popen fails, the result is empty.
std::string runWithEnvironment(const std::string& environment, const std::filesystem::path& script) {
  const std::string command = "env " + environment + " " + TOVI_SCRIPT_BINARY + " run " + script.string();
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  ::pclose(pipe);
  return output;
}

TEST(UserSettings, TimeZoneAndLanguageComeFromTheEnvironment) {
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / "tovi-library-user-settings.php";
  std::ofstream(script) << "$object->log($date->get_date('Z'));\n"
                           "$facts = $date->month_days(2024, 2);\n"
                           "$object->log($facts['day']);\n"
                           "$grid = $date->get_month(2024, 4);\n"
                           "$object->log($grid['interval']['from']);\n";
  // Only the offset follows TZ, and only the weekday name follows LC_ALL. For example, +1400 for
  // Pacific/Kiritimati and "Donnerstag" for German. The 25 is the same in every environment.
  EXPECT_EQ(runWithEnvironment("TZ=UTC LC_ALL=C", script), "+0000\nThursday\n25\n");
  EXPECT_EQ(runWithEnvironment("TZ=Pacific/Kiritimati LC_ALL=de_DE.UTF-8", script),
            "+1400\nDonnerstag\n25\n");
  EXPECT_EQ(runWithEnvironment("TZ=America/Sao_Paulo LC_ALL=fr_FR", script), "-0300\njeudi\n25\n");
}

}  // namespace
}  // namespace tovi::library
