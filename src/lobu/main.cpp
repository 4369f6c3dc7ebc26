// lobu: the tooth-number selection program. Without arguments the whole run is a
// dialogue on the console (standard input and output) in the terminal's encoding; with
// --input it reads one data set from a JSON file and writes its report with no question
// asked.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "lobu/console.h"
#include "lobu/data_file.h"
#include "lobu/dialogue.h"
#include "lobu/file_run.h"
#include "lobu/result_file.h"

namespace {

// The list of data fields comes from lobu::kDataFileFields, but the exit statuses at the end are
// plain text, so a changed EXIT_ value has to be changed here as well. The first literal is
// wrapped in std::string so that the + signs join strings.
std::string usage() {
  return std::string(
             "usage: lobu                         the tooth-number dialogue on the console (in Russian)\n"
             "       lobu --input FILE.json [--out FILE] [--format text|json]\n"
             "                                    one data set from a file, its report with no question\n"
             "       lobu --help                  this text\n"
             "       lobu --version               the program's name, version and build type\n"
             "\n"
             "The dialogue reads its answers line by line from standard input (at most 1024 bytes a\n"
             "line), so a prepared answer file works too: lobu < answers.txt. Files named in the\n"
             "dialogue are regular files of the current directory. The report stops for ENTER after\n"
             "each page only when standard output is a terminal.\n"
             "\n"
             "--input FILE.json holds one JSON object with the values the dialogue asks for:\n") +
         lobu::kDataFileFields +
         "They pass the dialogue's checks. The report (the variants, or the diagnosis when none is\n"
         "found) goes to standard output, as text in the terminal's encoding or as JSON (UTF-8);\n"
         "--out FILE writes it into FILE instead (text: code page 866 with CR LF line ends),\n"
         "whole or not at all.\n"
         "\n"
         "A search's time grows as the cube of DF2MAX / M; one that runs longer than a second\n"
         "says so and shows its progress on standard error, when that is a terminal.\n"
         "\n"
         "exit status: 0 done; 1 the data file could not be read or its data were refused;\n"
         "2 a bad command line (or --out naming the data file); 3 the input ended before the\n"
         "dialogue was over; 4 done, but a result file could not be written; 5 an answer line\n"
         "over 1024 bytes; 6 standard output could not be written\n";
}

int badCommandLine(const std::string& why) {
  std::cerr << "lobu: " << why << "\ntry 'lobu --help'\n";
  return lobu::EXIT_BAD_ARGUMENTS;
}

// Writes the text to standard output; false when it could not be written.
bool print(const std::string& text) {
  // The flush is part of the test: fwrite may only fill the stdio buffer, and a full disk or a
  // closed pipe then shows up at fflush.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int printed(const std::string& text) {
  if (print(text)) return lobu::EXIT_DONE;
  std::fprintf(stderr, "lobu: standard output could not be written\n");
  return lobu::EXIT_OUTPUT_FAILED;
}

// What parse() found. main looks at error first, then help, then version, so --help wins when both
// are given, and the other fields count only when error is empty.
struct CommandLine {
  bool help = false, version = false;
  bool fileRun = false;
  lobu::FileRunOptions file;
  std::string error;  // empty when the line is good
};

// --opt VALUE and --opt=VALUE alike; "--" ends the options (lobu takes no operands).
CommandLine parse(const std::vector<std::string>& args) {
  CommandLine cl;
  bool formatGiven = false, outGiven = false;
  for (std::size_t i = 0; i < args.size() && cl.error.empty(); ++i) {
    std::string arg = args[i], value;
    bool inlineValue = false;
    // A bare "--" is good only as the last argument: "lobu --" starts the dialogue, "lobu -- x" is
    // refused because of x.
    if (arg == "--") {
      if (i + 1 < args.size()) cl.error = "unexpected argument '" + args[i + 1] + "'";
      break;
    }
    // Splits at the first '=' only: --out=a=b gives the option --out with the value a=b. An
    // argument that does not begin with two dashes is left whole.
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    const bool takesValue = arg == "--input" || arg == "--out" || arg == "--format";
    if (takesValue && !inlineValue) {
      if (i + 1 >= args.size()) {
        cl.error = "option " + arg + " needs a value";
        break;
      }
      // The next argument is taken whatever it looks like, so "--out --format json" names a file
      // "--format" and then stops at json as an unknown argument. Advancing i keeps the value from
      // being read as an option itself.
      value = args[++i];
    }
    if (!takesValue && inlineValue) {
      cl.error = "option " + arg + " takes no value";
    } else if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--version") {
      cl.version = true;
    } else if (arg == "--input") {
      if (cl.fileRun) cl.error = "option --input given twice";
      cl.fileRun = true;
      cl.file.input = value;
    } else if (arg == "--out") {
      if (outGiven) cl.error = "option --out given twice";
      outGiven = true;
      cl.file.out = value;
    } else if (arg == "--format") {
      if (formatGiven) cl.error = "option --format given twice";
      formatGiven = true;
      if (value != "text" && value != "json") cl.error = "option --format: 'text' or 'json', not '" + value + "'";
      cl.file.json = value == "json";
    } else {
      cl.error = "unknown argument '" + args[i] + "'";
    }
    // Covers both "--out=" and an empty separate argument, and keeps an error that is already set.
    // An empty --format is refused above, being neither text nor json.
    if (cl.error.empty() && (arg == "--input" || arg == "--out") && value.empty())
      cl.error = "option " + arg + " needs a file name";
  }
  // Tested after the loop, because --out may stand before the --input it belongs to.
  if (cl.error.empty() && !cl.fileRun && (outGiven || formatGiven))
    cl.error = std::string(outGiven ? "--out" : "--format") + " works only with --input";
  return cl;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine cl = parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!cl.error.empty()) return badCommandLine(cl.error);
  if (cl.help) return printed(usage());
  if (cl.version) return printed("lobu " LOBU_VERSION " (" LOBU_BUILD_TYPE ")\n");

  // From here on std::cout and C stdio no longer share their buffering, so the stdio output of
  // printed() belongs above, on paths that return. The call also has to come before the dialogue
  // or file run first uses the streams.
  std::ios::sync_with_stdio(false);
  lobu::Console console{std::cin, std::cout, std::cerr, lobu::terminalCodecFromLocale()};
  // The two outputs are tested apart: with "lobu > report.txt" the pages do not stop for ENTER,
  // yet progress can still show on the terminal.
  console.showProgress = ::isatty(STDERR_FILENO) == 1;
  console.paged = ::isatty(STDOUT_FILENO) == 1;
  if (cl.fileRun) return lobu::runFromFile(cl.file, console);
  // A result file whose writing was cut short by a kill left its temporary here.
  lobu::removeStaleTemporaries("");
  return lobu::runDialogue(console);
}
