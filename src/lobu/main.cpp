// lobu: the tooth-number selection program. It takes no arguments; the whole run is a
// dialogue on the console (standard input and output) in the terminal's encoding.
#include <unistd.h>

#include <iostream>

#include "lobu/console.h"
#include "lobu/dialogue.h"

int main() {
  std::ios::sync_with_stdio(false);
  lobu::Console console{std::cin, std::cout, std::cerr, lobu::terminalCodecFromLocale()};
  console.showProgress = ::isatty(STDERR_FILENO) == 1;
  return lobu::runDialogue(console);
}
