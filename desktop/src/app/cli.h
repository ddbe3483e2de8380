// The command line: which stand-alone command the arguments ask for, and the values the
// window's pages start from.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace desktop {

// What the arguments after --open, --theme and --ask said; none when the option is absent or
// stands last. Handed to the application when the window is set up.
struct LaunchOptions {
  std::optional<std::string> open;   // model/capability
  std::optional<std::string> theme;  // "dark" or "light" mean those; anything else: the system's
  std::optional<std::string> ask;    // a question, untrimmed
};

enum class Command { Version, Help, Selftest, Window };

struct CommandLine {
  Command command = Command::Window;
  LaunchOptions options;  // filled only for Command::Window
};

// Reads the arguments that follow the program name. The stand-alone commands are tested in the
// order --version/-V, --help/-h, --selftest over all arguments, so the first of that order that
// occurs anywhere wins; an option's value is the argument right after its first occurrence.
// Anything unrecognised is ignored.
CommandLine parse_command_line(std::span<const std::string> args);

// The texts of --version and --help, each with its one line feed.
std::string version_line();
std::string usage_line();

}  // namespace desktop
