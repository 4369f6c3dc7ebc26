// vesk --block and vesk --extra-ratios run as the real executable.
#include <gtest/gtest.h>

#include "support/command_run.h"

namespace {

using test_support::CommandRun;

CommandRun vesk(const std::string& arguments) {
  return test_support::runCommand(test_support::shellQuoted(VESK_EXECUTABLE) + " " + arguments);
}

TEST(BlockCommand, PrintsTheResultsScreenAndTheCanonicalGrid) {
  CommandRun r = vesk("--block t X '#' -3.5 t 1 X -2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Из четырёх механизмов используются любые два:\n"
            "      X         1         1         #\n"
            "      #         X         #         X\n"
            "      t         t         t         1\n"
            "    -3.500    -2.000    -1.077    -2.250\n"
            "\n"
            "     X        1\n"
            "     #        X\n"
            "     t        t\n"
            "  -3.500    -2.000\n");
  // k = -0.5 on (a, b, c) comes back as (b, a, c) with -2; a Cyrillic а is the Latin a.
  r = vesk("--block а b c -0.5 a b d -3");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n     a        b\n     c        d\n     b        a\n  -2.000    -3.000\n"),
            std::string::npos)
      << r.out;
}

TEST(BlockCommand, RefusalsAndBadArguments) {
  struct Case {
    const char* arguments;
    int status;
    const char* err;  // the start of standard error
  } cases[] = {
      {"--block a b c -2 d e c -3", 2, "Введено 5 различных  звеньев\nвместо 4\n"},
      {"--block a a b -2 c d b -3", 2, "Планетарный механизм 1 содержит\n2 звена  вместо 3\n"},
      {"--block a b c 1.005 a b d 0.005", 2,
       "Параметр первого  планетарного\nмеханизма должен отличаться\nот 1 более, чем на 0.01\n"},
      {"--block a b c -2 a b d -2", 2,
       "Собственные звенья механизмов\nвсегда вращаются с одной\nскоростью: других механизмов\nу блока нет\n"},
      {"--block a b c -2 a b d", 1, "vesk: --block: eight arguments expected, 7 given\ntry 'vesk --block --help'\n"},
      {"--block a b cc -2 a b d -3", 1, "vesk: C1: 'cc' is not one link letter\ntry 'vesk --block --help'\n"},
      {"--block a b ' ' -2 a b d -3", 1, "vesk: C1: ' ' is not one link letter\ntry 'vesk --block --help'\n"},
      {"--block a b c x a b d -3", 1, "vesk: K1: 'x' is not a number\ntry 'vesk --block --help'\n"},
      {"--block a b c 1e99 a b d -3", 1, "vesk: K1: '1e99' is not a number\ntry 'vesk --block --help'\n"},
      {"--block a b c -2 a b d -3 --k 1", 1, "vesk: --k: unknown option\ntry 'vesk --block --help'\n"},
  };
  for (const auto& c : cases) {
    const CommandRun r = vesk(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments;
    EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
  }
  const CommandRun help = vesk("--block --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
}

TEST(ExtraRatiosCommand, PrintsTheTwoColumns) {
  CommandRun r = vesk("--extra-ratios 2.2,1.41,0.667,-3 --clutch-link 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "T4 C\"    4.333            C' C\"    1.000\n"
            "T1 C'    2.200            T3 C'    0.667\n"
            "T2 C'    1.410            T2 C\"    0.658\n"
            "T3 C\"    1.278            T4 C'   -3.000\n");
  // Given in any order, the ratios are sorted first; J counts in that order.
  r = vesk("--extra-ratios -3,0.667,1.41,2.2 --clutch-link=1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 40), "T4 C\"    4.333            C' C\"    1.000");
  r = vesk("--extra-ratios 2,-1 --clutch-link 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "T2 C\"    3.000            C' C\"    1.000\nT1 C'    2.000            T2 C'   -1.000\n");
}

TEST(ExtraRatiosCommand, RefusalsAndBadArguments) {
  struct Case {
    const char* arguments;
    int status;
    const char* err;
  } cases[] = {
      {"--extra-ratios 2.2,1.005 --clutch-link 1", 2,
       "Передаточные отношения режимов должны\nотличаться от 1. более, чем на 0.01\n"},
      {"--extra-ratios 2.2,0.005 --clutch-link 2", 2,
       "Соединение ведущего звена муфтой  С\" со\nзвеном 2, торможением которого реализу-\n"},
      {"--extra-ratios 2.2 --clutch-link 1", 1, "vesk: R1,R2,...,Rn: 2 to 8 ratios expected, 1 given\ntry 'vesk --extra-ratios --help'\n"},
      {"--extra-ratios 1,2,3,4,5,6,7,8,9 --clutch-link 1", 1, "vesk: R1,R2,...,Rn: 2 to 8 ratios expected, 9 given\ntry 'vesk --extra-ratios --help'\n"},
      {"--extra-ratios 2.2,0.5 --clutch-link 3", 1, "vesk: --clutch-link: 3 is not in 1..2\ntry 'vesk --extra-ratios --help'\n"},
      {"--extra-ratios 2.2,0.5 --clutch-link 0", 1, "vesk: --clutch-link: 0 is not in 1..2\ntry 'vesk --extra-ratios --help'\n"},
      {"--extra-ratios 2.2,0.5 --clutch-link 1e0", 1, "vesk: --clutch-link: '1e0' is not a whole number\ntry 'vesk --extra-ratios --help'\n"},
      {"--extra-ratios 2.2,,0.5 --clutch-link 1", 1, "vesk: R2: '' is not a ratio\ntry 'vesk --extra-ratios --help'\n"},
      {"--extra-ratios 2.2,0.5", 1, "vesk: --clutch-link: J is missing\ntry 'vesk --extra-ratios --help'\n"},
      {"--extra-ratios --clutch-link 1", 1, "vesk: R1,R2,...,Rn: the ratios are missing\ntry 'vesk --extra-ratios --help'\n"},
  };
  for (const auto& c : cases) {
    const CommandRun r = vesk(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments;
    EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
  }
  EXPECT_EQ(vesk("--extra-ratios 2.2,0.99 --clutch-link 1").status, 0);
  const CommandRun help = vesk("--extra-ratios --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
}

}  // namespace
