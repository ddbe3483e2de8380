// The command line: the exact version and usage texts, which command wins, and option values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/app/cli.h"
#include "desktop/data/app_identity.h"

namespace desktop {
namespace {

TEST(CommandLineText, VersionAndUsageLinesAreExact) {
  EXPECT_EQ(version_line(), "ORVANE Biomedical Science 1.2.0 (model biomedical_science)\n");
  EXPECT_EQ(usage_line(),
            "usage: orvane-biomedical-science [--open <model>/<capability>] [--theme dark|light] "
            "[--ask \"question\"] | --selftest | --version\n");
  EXPECT_EQ(window_title(), "ORVANE Biomedical Science");
  EXPECT_EQ(app_id(), "orvane-biomedical-science");
}

struct CommandCase {
  std::vector<std::string> args;
  Command expected;
};

// Version beats help and help beats selftest wherever each sits in the arguments. Only the exact
// spellings count: "-v", "-H", "--VERSION" and "--version=1" fall through to the window, as do
// stray and unknown arguments. A slot that holds an option's value is still read as a command, so
// "--ask --help" shows help.
TEST(CommandLineCommand, FirstCommandInFixedOrderWins) {
  const std::vector<CommandCase> cases = {
      {{}, Command::Window},
      {{"--version"}, Command::Version},
      {{"-V"}, Command::Version},
      {{"--help", "--version"}, Command::Version},
      {{"--version", "--help"}, Command::Version},
      {{"-h"}, Command::Help},
      {{"--selftest", "--help"}, Command::Help},
      {{"--selftest"}, Command::Selftest},
      {{"--ask", "--help"}, Command::Help},  // an option value is still an argument
      {{"--open", "-V"}, Command::Version},
      {{"-v"}, Command::Window},
      {{"-H"}, Command::Window},
      {{"--VERSION"}, Command::Window},
      {{"--version=1"}, Command::Window},
      {{"stray", "--unknown"}, Command::Window},
  };
  for (const CommandCase& c : cases) {
    std::string shown;
    // Each case's arguments joined with a trailing space, so a failure names its input, e.g.
    // {"--help", "--version"} prints "--help --version ".
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(parse_command_line(c.args).command, c.expected) << "arguments: " << shown;
  }
}

struct OptionCase {
  std::vector<std::string> args;
  std::optional<std::string> open, theme, ask;
};

// An option takes the next argument as it stands, even one that looks like an option, and that
// argument is still read as an option too: "--open --theme dark" gives open "--theme" and theme
// "dark". Only the first occurrence counts. An option with nothing after it gives no value. Values
// are neither trimmed nor case-folded, and "--theme=dark" is not an option.
TEST(CommandLineOptions, ValueIsTheArgumentAfterTheFirstOccurrence) {
  using std::nullopt;
  const std::vector<OptionCase> cases = {
      {{}, nullopt, nullopt, nullopt},
      {{"--open", "biomedical_science/bmi", "--theme", "light", "--ask", " what is  bmi "},
       "biomedical_science/bmi",
       "light",
       " what is  bmi "},
      {{"--open", "--theme", "dark"}, "--theme", "dark", nullopt},
      {{"--open", "a/b", "--open", "c/d"}, "a/b", nullopt, nullopt},
      {{"--theme"}, nullopt, nullopt, nullopt},
      {{"--theme", "Dark", "--theme", "light"}, nullopt, "Dark", nullopt},
      {{"--ask", ""}, nullopt, nullopt, ""},
      {{"--theme=dark", "dark"}, nullopt, nullopt, nullopt},
      {{"x", "--ask", "q", "--open"}, nullopt, nullopt, "q"},
  };
  for (const OptionCase& c : cases) {
    const CommandLine line = parse_command_line(c.args);
    std::string shown;
    // Brackets make empty and space-padded values visible in a failure message.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    // None of these argument lists holds a command, so each must leave the window command in place
    // before its options are compared.
    ASSERT_EQ(line.command, Command::Window) << shown;
    EXPECT_EQ(line.options.open, c.open) << shown;
    EXPECT_EQ(line.options.theme, c.theme) << shown;
    EXPECT_EQ(line.options.ask, c.ask) << shown;
  }
}

}  // namespace
}  // namespace desktop
