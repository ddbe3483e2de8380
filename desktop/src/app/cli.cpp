// The command line: stand-alone commands first, then the values of the window's options.
#include "desktop/app/cli.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "desktop/data/app_identity.h"

namespace desktop {
namespace {

// Whether any argument is one of the command's spellings.
bool has_any(std::span<const std::string> args, std::initializer_list<std::string_view> names) {
  return std::ranges::any_of(
      args, [&](const std::string& s) { return std::ranges::find(names, std::string_view(s)) != names.end(); });
}

// Only the first occurrence counts; an option in last place has no value.
std::optional<std::string> value_of(std::span<const std::string> args, std::string_view option) {
  auto it = std::ranges::find(args, option);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine line;
  if (has_any(args, {"--version", "-V"})) {
    line.command = Command::Version;
  } else if (has_any(args, {"--help", "-h"})) {
    line.command = Command::Help;
  } else if (has_any(args, {"--selftest"})) {
    line.command = Command::Selftest;
  } else {
    line.options.open = value_of(args, "--open");
    line.options.theme = value_of(args, "--theme");
    line.options.ask = value_of(args, "--ask");
  }
  return line;
}

std::string version_line() {
  std::string s = window_title();
  s += ' ';
  s += APP_VERSION;
  s += " (model ";
  s += MODEL_ID;
  s += ")\n";
  return s;
}

std::string usage_line() {
  return "usage: " + app_id() +
         " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | "
         "--version\n";
}

}  // namespace desktop
