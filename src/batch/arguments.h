// How every batch command reads its words: named options that take one value
// (--opt VALUE or --opt=VALUE, each at most once), flags, and the positional words (all
// of them after --), read by CLI11 under the same rules for every command. A malformed
// line comes back as a UsageError, which the commands print in the program's one voice:
//
//   vesk: --top: '1e1' is not a whole number
//   try 'vesk --sequences --help'
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace batch {

// What is wrong with a command line: the option or argument as typed, and why.
struct UsageError {
  std::string argument;
  std::string reason;
};

// Prints the error and the pointer to the help of `command` ("--report", or empty for
// the program's own help) on standard error. Returns the status of a usage error, 1.
int reportUsageError(const std::string& command, const UsageError& error);

class ArgumentReader {
 public:
  ArgumentReader();
  ~ArgumentReader();
  ArgumentReader(const ArgumentReader&) = delete;
  ArgumentReader& operator=(const ArgumentReader&) = delete;

  // An option that takes one value, such as "--elements".
  void option(const std::string& name);
  // A flag without a value, such as "--power".
  void flag(const std::string& name);

  // Reads the words; false with the first fault of the line in `error`. --help and -h
  // (before a --) are taken as the help flag whatever else the line holds.
  bool read(const std::vector<std::string>& args, UsageError& error);

  bool help() const { return help_; }
  bool has(const std::string& name) const;
  // The value of an option given, or empty.
  std::string value(const std::string& name) const;
  bool flagged(const std::string& name) const;
  const std::vector<std::string>& positionals() const { return positionals_; }

 private:
  std::unique_ptr<CLI::App> app_;
  std::map<std::string, std::vector<std::string>> values_;
  std::map<std::string, CLI::Option*> flags_;
  std::vector<std::string> positionals_;
  bool help_ = false;
};

// The whole number written in `text` if it lies in [low, high]; otherwise nothing, with
// the reason ("'1e1' is not a whole number", "0 is not in 1..100") in `reason`.
std::optional<long long> wholeNumberIn(const std::string& text, long long low, long long high,
                                       std::string& reason);

}  // namespace batch
