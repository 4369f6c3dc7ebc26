// The batch commands' argument reading: CLI11 does the splitting (values after = or in
// the next word, the -- mark, negative numbers as positional words), this file turns
// its findings and its exceptions into one-line usage errors.
#include "batch/arguments.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "common/printable.h"

namespace batch {

namespace {

// "--elements: 1 required TEXT missing" names its option first.
std::string optionNamedIn(const std::string& message) {
  return message.substr(0, message.find(':'));
}

bool isHelpWord(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

int reportUsageError(const std::string& command, const UsageError& error) {
  const std::string help = command.empty() ? "vesk --help" : "vesk " + command + " --help";
  // The words are the user's, and so are their control codes: shown, not sent.
  std::fprintf(stderr, "vesk: %s: %s\ntry '%s'\n", common::printableText(error.argument).c_str(),
               common::printableText(error.reason).c_str(), help.c_str());
  return 1;
}

ArgumentReader::ArgumentReader() : app_(std::make_unique<CLI::App>()) {
  app_->set_help_flag();
  app_->allow_windows_style_options(false);
  app_->allow_extras();
  app_->add_option("words", positionals_);
}

ArgumentReader::~ArgumentReader() = default;

void ArgumentReader::option(const std::string& name) {
  // Every occurrence is kept, so that one given twice is told apart from one without a value.
  app_->add_option(name, values_[name])
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void ArgumentReader::flag(const std::string& name) { flags_[name] = app_->add_flag(name); }

bool ArgumentReader::read(const std::vector<std::string>& args, UsageError& error) {
  for (const std::string& word : args) {
    if (word == "--") break;
    if (isHelpWord(word)) help_ = true;
  }
  if (help_) return true;
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app_->parse(reversed);
  } catch (const CLI::ArgumentMismatch& e) {
    error = {optionNamedIn(e.what()), "needs a value"};
    return false;
  } catch (const CLI::ParseError& e) {
    error = {optionNamedIn(e.what()), e.what()};
    return false;
  }
  for (const std::string& word : app_->remaining()) {
    if (word == "--") continue;  // CLI11 keeps the mark among the words it did not take
    error = {word, word.size() > 1 && word[0] == '-' ? "unknown option" : "unexpected argument"};
    return false;
  }
  for (const auto& [name, values] : values_)
    if (values.size() > 1) {
      error = {name, "given more than once"};
      return false;
    }
  return true;
}

bool ArgumentReader::has(const std::string& name) const {
  const auto at = values_.find(name);
  return at != values_.end() && !at->second.empty();
}

std::string ArgumentReader::value(const std::string& name) const {
  return has(name) ? values_.at(name).front() : std::string();
}

bool ArgumentReader::flagged(const std::string& name) const {
  const auto at = flags_.find(name);
  return at != flags_.end() && at->second->count() > 0;
}

std::optional<long long> wholeNumberIn(const std::string& text, long long low, long long high,
                                       std::string& reason) {
  const std::size_t digitsFrom = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  bool digits = text.size() > digitsFrom;
  for (std::size_t i = digitsFrom; digits && i < text.size(); ++i) digits = text[i] >= '0' && text[i] <= '9';
  if (!digits) {
    reason = "'" + text + "' is not a whole number";
    return std::nullopt;
  }
  // More than 18 digits is a whole number all the same, only far outside any range asked
  // for here (and beyond a long long): refused for its range, never wrapped round.
  const bool huge = text.size() - digitsFrom > 18;
  const long long value = huge ? 0 : std::stoll(text);
  if (huge || value < low || value > high) {
    reason = text + " is not in " + std::to_string(low) + ".." + std::to_string(high);
    return std::nullopt;
  }
  return value;
}

}  // namespace batch
