// Command-line reading of the newer batch front ends with CLI11: the words after the
// command word in, a filled CLI::App or a one-line reason out. --help is an ordinary
// flag of each command, which prints its own text.
#pragma once

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

// Parses args (in order) into app; false with the reason on a malformed line.
inline bool parseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::string& error) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return false;
  }
  return true;
}

// An App with no help flag of its own and positional words kept apart from options.
inline void prepareCommandLine(CLI::App& app, bool& help) {
  app.set_help_flag();
  app.allow_windows_style_options(false);
  app.add_flag("-h,--help", help);
}
