// Program main: the stand-alone commands of the command line, else the application window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/app/cli.h"
#include "desktop/app/window.h"
#include "desktop/selftest/selftest.h"
#include "ov/py/error.h"

namespace {

void write_all(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int run(int argc, char** argv) {
  // The program name itself is never examined.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const desktop::CommandLine line = desktop::parse_command_line(args);
  switch (line.command) {
    case desktop::Command::Version: write_all(stdout, desktop::version_line()); return 0;
    case desktop::Command::Help: write_all(stdout, desktop::usage_line()); return 0;
    case desktop::Command::Selftest: return desktop::run_selftest();
    case desktop::Command::Window: break;
  }
  auto opened = desktop::run_window(line.options);
  if (!opened) {
    write_all(stderr, "ORVANE could not open its window: " + opened.error() + "\n");
    return 1;
  }
  // A compute, re-render or warm-up thread may still be running on the shared built-in data;
  // the process ends without destroying what those threads read.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  // A broken invariant on the main thread (the built-in data failing to read) stops the program
  // with its text; the worker threads catch their own.
  try {
    return run(argc, argv);
  } catch (const ov::py::InternalFailure& failure) {
    write_all(stderr, std::string("ORVANE stopped: ") + failure.what() + "\n");
    return 70;  // EX_SOFTWARE: an internal error, not a usage or window failure
  }
}
