// lobu run from a JSON data file and its command line, driven as a script would drive
// it: the report on standard output or in a result file, as text or JSON, the located
// messages for bad files, the exit statuses, --version, failed writes to standard
// output, and the leftovers of killed saves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "common/cp866.h"
#include "lobu/data_file.h"
#include "lobu/search.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

struct LobuResult {
  int status = -1;
  std::string out, err;
};

// Runs `lobu ARGS` in `dir` (a shell command line after the program's name).
LobuResult lobu(const fs::path& dir, const std::string& args, const std::string& redirect = "< /dev/null > stdout") {
  const std::string cmd = "cd '" + dir.string() + "' && LC_ALL=C.UTF-8 timeout 60 '" LOBU_EXE "' " + args + " " +
                          redirect + " 2> stderr";
  const int rc = std::system(cmd.c_str());
  LobuResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = test_support::readFile(dir / "stdout");
  r.err = test_support::readFile(dir / "stderr");
  return r;
}

// A data file of the control example's values written out, with changes.
std::string dataFile(std::map<std::string, std::string> changes = {}) {
  std::map<std::string, std::string> v = {{"name", "\"Ряд 1\""}, {"NRAD", "1"},    {"M", "5"},
                                          {"K", "-1.93"},        {"DELK", "0.1"},   {"DF1MIN", "100"},
                                          {"DF2MAX", "370"},     {"DF4MIN", "0"},   {"AKX", "0.6"},
                                          {"DELTA", "30"},       {"EMIN", "1.2"},   {"ALFA", "20"},
                                          {"HA", "1"},           {"CF", "0.25"}};
  for (const auto& [key, value] : changes) {
    if (value.empty()) v.erase(key);
    else v[key] = value;
  }
  std::string text = "{";
  for (const auto& [key, value] : v) text += (text.size() > 1 ? ",\n \"" : "\n \"") + key + "\": " + value;
  return text + "\n}\n";
}

std::string fixture(const char* name) { return test_support::readFile(fs::path(LOBU_FIXTURES) / name); }

std::string withoutCarriageReturns(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

TEST(LobuFileRun, ControlExampleGivesTheDialoguesReport) {
  test_support::ScratchDirectory dir("lobu_file");
  test_support::writeFile(dir.path() / "ce.json", "{\"controlExample\": true}\n");
  // the result file is the one the dialogue writes for the control example, byte for byte
  LobuResult r = lobu(dir.path(), "--input ce.json --out res.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test_support::readFile(dir.path() / "res.txt"), fixture("control.txt"));
  // on standard output the same lines, in the terminal's encoding, with no question
  r = lobu(dir.path(), "--input=ce.json");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, withoutCarriageReturns(cp866::toUtf8(fixture("control.txt"))));
  // the same data set written out in full
  test_support::writeFile(dir.path() / "full.json", dataFile({{"name", "\"   Контрольный пример\""}}));
  r = lobu(dir.path(), "--input full.json");
  EXPECT_EQ(r.out, withoutCarriageReturns(cp866::toUtf8(fixture("control.txt"))));
}

// The JSON report holds every variant as the search stores it, each real the shortest
// decimal that reads back as the same single-precision value.
TEST(LobuFileRun, JsonReportHoldsTheVariantsExactly) {
  test_support::ScratchDirectory dir("lobu_json");
  test_support::writeFile(dir.path() / "in.json", dataFile({{"standardRack", "true"}, {"EMIN", ""}, {"ALFA", ""},
                                                            {"HA", ""}, {"CF", ""}, {"AKX", "-0.6"}}));
  LobuResult r = lobu(dir.path(), "--input in.json --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["data"]["name"], "Ряд 1");
  EXPECT_EQ(doc["data"]["AKX"], 0.6);  // the absolute value, as the keyboard takes it
  EXPECT_EQ(doc["data"]["K"], -1.93);
  EXPECT_TRUE(doc["diagnosis"].is_null());

  lobu::DesignData d = lobu::controlExample();
  bool flag = false;
  const lobu::SearchOutcome o = lobu::searchToothNumbers(d, flag);
  ASSERT_EQ(doc["variants"].size(), static_cast<std::size_t>(o.table.count));
  for (int i = 1; i <= o.table.count; ++i) {
    const lobu::ToothVariant& v = o.table.variants[i];
    const nlohmann::json& j = doc["variants"][static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(j["N"], v.N);
    EXPECT_EQ(j["Z1"], v.Z1);
    EXPECT_EQ(j["Z4"], v.Z4);
    EXPECT_EQ(j["Z2"], v.Z2);
    const std::pair<const char*, float> reals[] = {{"DF1", v.DF1}, {"DF2", v.DF2}, {"K", v.K},     {"X2", v.X2},
                                                   {"DA2", v.DA2}, {"DK", v.DK},   {"E14", v.E14}, {"E42", v.E42},
                                                   {"ALW14", v.ALW14}, {"AW", v.AW}, {"ALW2", v.ALW2}};
    for (const auto& [name, value] : reals) {
      const float back = static_cast<float>(j[name].get<double>());
      EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << name << " of variant " << i;
    }
    std::vector<int> lam;
    for (int k = 1; k <= v.lamCount; ++k) lam.push_back(v.LAM[k]);
    EXPECT_EQ(j["LAM"].get<std::vector<int>>(), lam);
  }

  // Without variants: the diagnosis with its report, in both forms.
  test_support::writeFile(dir.path() / "none.json", dataFile({{"DELTA", "300"}}));
  r = lobu(dir.path(), "--input none.json --format json --out none.out");
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json none = nlohmann::json::parse(test_support::readFile(dir.path() / "none.out"));
  EXPECT_TRUE(none["variants"].empty());
  EXPECT_EQ(none["diagnosis"]["code"], 4);
  EXPECT_EQ(none["diagnosis"]["report"][1], " вариантов сочетания чисел зубьев не найдено!!!");
  r = lobu(dir.path(), "--input none.json --format text");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("   DF1MIN=100.000 мм  DFMAX=370.000 мм"), std::string::npos);
  EXPECT_NE(r.out.find(" Размер эпицикла меньше DF2MAX = 370.00\n"), std::string::npos);
}

// Every fault of a data file is one line on standard error with its place, status 1,
// and nothing on standard output.
TEST(LobuFileRun, BadDataFilesAreLocated) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"number beyond double range", "{\"controlExample\": 1e400}", "line 1, column 24: number overflow parsing '1e400'"},
      {"syntax", "{\"M\": 5,\n \"K\": -1.93,,}", "line 2, column 13: syntax error while parsing object key"},
      {"empty", "", "line 1, column 1: syntax error while parsing value - unexpected end of input"},
      {"not an object", "[1, 2]", "the data file must be one JSON object"},
      {"unknown field", "{\"Mx\\u0007\": 1}", "unknown field \"Mx\\x07\" (lobu --help lists the fields)"},
      {"repeated field", "{\"M\": 1, \"M\": 2}", "field \"M\" is given twice"},
      {"missing field", dataFile({{"EMIN", ""}}), "field \"EMIN\": missing"},
      {"text for a number", dataFile({{"M", "\"five\""}}), "field \"M\": a number is wanted"},
      {"array for a number", dataFile({{"DELTA", "[30]"}}), "field \"DELTA\": a number is wanted"},
      {"beyond single precision", dataFile({{"DF2MAX", "1e39"}}), "field \"DF2MAX\": the number is beyond single precision"},
      {"fraction for a row number", dataFile({{"NRAD", "1.5"}}), "field \"NRAD\": a whole number is wanted"},
      {"row number beyond 16 bits", dataFile({{"NRAD", "40000"}}), "field \"NRAD\": a whole number from -32768 to 32767"},
      {"control code in the name", dataFile({{"name", "\"a\\u001bb\""}}), "field \"name\": the text holds a control code"},
      {"name too long", dataFile({{"name", "\"" + std::string(41, 'x') + "\""}}), "field \"name\": at most 40 characters"},
      {"name beyond code page 866", dataFile({{"name", "\"цена €\""}}), "field \"name\": the text holds a character"},
      {"control example with data", "{\"controlExample\": true, \"M\": 3}", "field \"M\": not with \"controlExample\": true"},
      {"standard rack with a rack", dataFile({{"standardRack", "true"}}), "field \"EMIN\": not with \"standardRack\": true"},
      {"flag that is no flag", dataFile({{"standardRack", "1"}}), "field \"standardRack\": true or false is wanted"},
      {"K out of range", dataFile({{"K", "-1.0"}}), "field \"K\": Введите параметр K в пределах от -1.20 до -6.00"},
      {"DELK too large", dataFile({{"DELK", "0.51"}}), "field \"DELK\": Очень большое отклонение параметра K"},
      {"no module", dataFile({{"M", "0"}}), "Модуль зацепления M равен нулю: расчет невозможен."},
      {"no rack angle", dataFile({{"ALFA", "90"}}), "Угол профиля ALFA должен быть больше 0 и меньше 90 град: расчет невозможен."},
      {"ring beyond 16-bit tooth numbers", dataFile({{"M", "0.01"}}), "Число зубьев эпицикла при этих DF2MAX и M больше 32767"},
  };
  test_support::ScratchDirectory dir("lobu_bad");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::writeFile(dir.path() / "in.json", c.text);
    LobuResult r = lobu(dir.path(), "--input in.json --out res.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("lobu: in.json: " + c.message, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "res.txt"));
  }
  // a file that is none: missing, a directory, a pipe
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "sub");
  for (const char* name : {"missing.json", "sub", "pipe"}) {
    LobuResult r = lobu(dir.path(), std::string("--input ") + name);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err.rfind(std::string("lobu: ") + name + ": cannot be read: ", 0), 0u) << r.err;
  }
}

// Whatever text comes in, the reader answers with a data set or a message, never with an
// exception: mutations of a good file, byte by byte.
TEST(LobuFileRun, ReaderNeverThrows) {
  const std::string good = dataFile();
  std::mt19937 rng(7);
  const char pieces[] = "{}[]\",:0123456789eE+-.tfn \\\x01\x80\xff";
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = good;
    for (int m = 0, n = 1 + static_cast<int>(rng() % 4); m < n; ++m) {
      const std::size_t at = rng() % text.size();
      const char piece = pieces[rng() % (sizeof pieces - 1)];
      switch (rng() % 3) {
        case 0: text[at] = piece; break;
        case 1: text.insert(at, 1, piece); break;
        default: text.erase(at, 1); break;
      }
    }
    lobu::DataFileReading r;
    ASSERT_NO_THROW(r = lobu::dataSetFromJson(text)) << text;
    EXPECT_NE(r.data.has_value(), !r.error.empty()) << text;
    accepted += r.data.has_value();
  }
  EXPECT_GT(accepted, 0);
}

TEST(LobuFileRun, CommandLines) {
  test_support::ScratchDirectory dir("lobu_args");
  test_support::writeFile(dir.path() / "ce.json", "{\"controlExample\": true}");
  struct Case {
    std::string args;
    int status;
    std::string err;  // its first line
  } cases[] = {
      {"--bogus", 2, "lobu: unknown argument '--bogus'"},
      {"--input", 2, "lobu: option --input needs a value"},
      {"--input ce.json --format xml", 2, "lobu: option --format: 'text' or 'json', not 'xml'"},
      {"--out res.txt", 2, "lobu: --out works only with --input"},
      {"--input ce.json --input ce.json", 2, "lobu: option --input given twice"},
      {"--version=1", 2, "lobu: option --version takes no value"},
      {"-- extra", 2, "lobu: unexpected argument 'extra'"},
      {"--input ce.json --out ce.json", 2, "lobu: ce.json: is the data file itself: nothing written"},
      {"--input ce.json --out nodir/res.txt", 4, "lobu: nodir/res.txt: cannot be created: "},
      {"--input ce.json --out .", 4, "lobu: .: not a regular file: no results written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    LobuResult r = lobu(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    if (c.status == 2 && c.err.find("data file itself") == std::string::npos) {
      EXPECT_NE(r.err.find("\ntry 'lobu --help'\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(test_support::readFile(dir.path() / "ce.json"), "{\"controlExample\": true}");

  LobuResult v = lobu(dir.path(), "--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("lobu " LOBU_VERSION_WANTED " (", 0), 0u) << v.out;
  LobuResult h = lobu(dir.path(), "--help");
  EXPECT_EQ(h.status, 0);
  for (const char* field : {"\"controlExample\"", "\"name\"", "\"NRAD\"", "\"DF2MAX\"", "\"standardRack\"", "\"CF\"",
                            "exit status:"})
    EXPECT_NE(h.out.find(field), std::string::npos) << field;
}

// A write to standard output that fails is said on standard error, with status 6, in
// every way lobu runs.
TEST(LobuFileRun, FailedStandardOutput) {
  test_support::ScratchDirectory dir("lobu_full");
  test_support::writeFile(dir.path() / "ce.json", "{\"controlExample\": true}");
  test_support::writeFile(dir.path() / "answers", "1\n1\n0\n5\n");
  const std::pair<const char*, const char*> runs[] = {
      {"--input ce.json", "> /dev/full"},
      {"--input ce.json --format json", "> /dev/full"},
      {"--help", "> /dev/full"},
      {"--version", "> /dev/full"},
      {"", "< answers > /dev/full"},
  };
  for (const auto& [args, redirect] : runs) {
    SCOPED_TRACE(args);
    const std::string cmd = "cd '" + dir.path().string() + "' && LC_ALL=C.UTF-8 '" LOBU_EXE "' " + args + " " +
                            redirect + " 2> stderr";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 6);
    const std::string err = test_support::readFile(dir.path() / "stderr");
    EXPECT_TRUE(err.find("lobu: standard output could not be written") != std::string::npos ||
                err.find(" Не удается писать на стандартный вывод: программа LOBU прервана.") != std::string::npos)
        << err;
  }
}

// A save killed half-way leaves its hidden temporary; the next run removes those of
// processes that are gone and leaves those of saves still running.
TEST(LobuFileRun, LeftoversOfKilledSavesAreRemoved) {
  test_support::ScratchDirectory dir("lobu_stale");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = ".res.txt." + std::to_string(gone) + ".lobu-save";
  const std::string alive = ".res.txt." + std::to_string(::getpid()) + ".lobu-save";
  const std::string foreign = ".res.txt.123.other";
  for (const std::string& name : {dead, alive, foreign}) test_support::writeFile(dir.path() / name, "half a report");
  test_support::writeFile(dir.path() / "answers", "5\n");
  test_support::writeFile(dir.path() / "ce.json", "{\"controlExample\": true}");
  LobuResult r = lobu(dir.path(), "", "< answers > stdout");  // the dialogue, in its current directory
  EXPECT_EQ(r.status, 3);  // the answers end at the input mode
  EXPECT_FALSE(fs::exists(dir.path() / dead));
  EXPECT_TRUE(fs::exists(dir.path() / alive));
  EXPECT_TRUE(fs::exists(dir.path() / foreign));

  // --out clears the folder it writes into
  fs::create_directory(dir.path() / "out");
  test_support::writeFile(dir.path() / "out" / dead, "half a report");
  r = lobu(dir.path(), "--input ce.json --out out/res.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "out" / dead));
  EXPECT_EQ(test_support::readFile(dir.path() / "out" / "res.txt"), fixture("control.txt"));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path() / "out")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

}  // namespace
