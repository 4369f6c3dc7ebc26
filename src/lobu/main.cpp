// lobu: the tooth-number selection program. The whole run is a dialogue on the console
// (standard input and output) in the terminal's encoding; the only argument it knows is
// --help.
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "lobu/console.h"
#include "lobu/dialogue.h"

namespace {

const char* kUsage =
    "usage: lobu            the tooth-number dialogue on the console (in Russian)\n"
    "       lobu --help     this text\n"
    "\n"
    "Answers are read line by line from standard input (at most 1024 bytes a line), so\n"
    "a prepared answer file works too: lobu < answers.txt. Files named in the dialogue\n"
    "are regular files of the current directory.\n"
    "\n"
    "exit status: 0 done; 2 an unknown argument; 3 the input ended before the run;\n"
    "4 done, but a result file could not be written; 5 an answer line over 1024 bytes\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
    std::cerr << "lobu: unknown argument '" << argv[1] << "'\n" << kUsage;
    return lobu::EXIT_BAD_ARGUMENTS;
  }
  std::ios::sync_with_stdio(false);
  lobu::Console console{std::cin, std::cout, std::cerr, lobu::terminalCodecFromLocale()};
  console.showProgress = ::isatty(STDERR_FILENO) == 1;
  return lobu::runDialogue(console);
}
