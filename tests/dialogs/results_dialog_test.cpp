// The results-file dialog on the headless screen with the caller's two file actions
// stood in for: the name handed over (blanks squeezed out), the cover question, the
// "недоступен" box, F10, and the screen under the dialog put back every time.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "dialogs/results_dialog.h"
#include "support/screen_reader.h"

namespace {

// Both answers click at the same x and differ only in y, so these scripts depend on where the
// cover question draws its buttons.
const std::string kYes = "move 500 130\ndown left\nup left\n";
const std::string kNo = "move 500 155\ndown left\nup left\n";

// The caller's side: which actions were asked for, with which names, and what they say.
struct Caller {
  dialogs::ResultsOpen createGives = dialogs::ResultsOpen::Opened;
  dialogs::ResultsOpen coverGives = dialogs::ResultsOpen::Opened;
  // Kept in call order with the name exactly as received, padding included, so a test can check
  // both the sequence and the blanks.
  std::vector<std::string> calls;
  std::array<std::uint8_t, 288> released{}, pressed{};

  // The actions hold this and raw pointers into the two arrays, so the Caller has to stay in place
  // for as long as they are used.
  dialogs::ResultsFileActions actions() {
    dialogs::ResultsFileActions a;
    a.create = [this](std::string_view n) {
      calls.push_back("create " + std::string(n));
      return createGives;
    };
    a.cover = [this](std::string_view n) {
      calls.push_back("cover " + std::string(n));
      return coverGives;
    };
    a.buttons = {released.data(), pressed.data()};
    return a;
  }
};

// The screen is handed back with the result so that a test can search its trace after the dialog
// has closed.
struct Outcome {
  std::int16_t status = -1;
  std::string name;
  test_support::TestScreen screen;
};

// Every test goes through here, so each one also checks that the pixels match those taken before
// the dialog and that no XMS block is left allocated. The name is a copy; what the dialog made of
// it comes back in the outcome.
Outcome ask(const std::string& script, Caller& caller, std::string name = std::string(12, ' '),
            std::int16_t purpose = 1) {
  Outcome o;
  o.screen = test_support::headless(script);
  const auto before = test_support::capture(*o.screen, 0, 0, 640, 480);
  dialogs::askResultsFile(*o.screen, o.status, purpose, name, caller.actions());
  EXPECT_EQ(test_support::difference(before, test_support::capture(*o.screen, 0, 0, 640, 480)), "");
  EXPECT_EQ(o.screen->xms().blockCount(), 0);
  o.name = name;
  return o;
}

}  // namespace

// "A B.TXT" loses its blank and is padded again to twelve characters, and the create action gets
// that padded form. Fed back in, it fills the field, so Enter alone accepts it.
TEST(ResultsDialog, BlanksAreSqueezedOutOfTheName) {
  Caller c;
  const Outcome o = ask("type A B.TXT\nkey Enter\n", c);
  EXPECT_EQ(o.status, dialogs::RESULTS_FILE_OPEN);
  EXPECT_EQ(o.name, "AB.TXT      ");
  EXPECT_EQ(c.calls, std::vector<std::string>{"create AB.TXT      "});
  // The next time the field offers the name given.
  Caller again;
  const Outcome next = ask("key Enter\n", again, o.name);
  EXPECT_FALSE(next.screen.traceWith("x=46 y=10 font=FONT13 colour=240 \"AB.TXT      \"").empty());
  EXPECT_EQ(again.calls, std::vector<std::string>{"create AB.TXT      "});
}

// The sign of the purpose picks the caption, and zero leaves that line out while the F10 hint is
// still drawn.
TEST(ResultsDialog, CaptionsFollowThePurpose) {
  Caller c;
  EXPECT_EQ(ask("key F10\n", c, std::string(12, ' '), 1).screen.traceWith("\"   расчета \"").size(), 1u);
  EXPECT_EQ(ask("key F10\n", c, std::string(12, ' '), -1).screen.traceWith("\"  поиска   \"").size(), 1u);
  const Outcome none = ask("key F10\n", c, std::string(12, ' '), 0);
  EXPECT_TRUE(none.screen.traceWith("y=11 font=FONT8_BOLD").empty());
  EXPECT_EQ(none.screen.traceWith("\"F10 - cancel\"").size(), 1u);
}

// The first Enter submits the name and the second closes the box. A refused name ends the dialog
// as cancelled, without going back to the field, and neither file action is called.
TEST(ResultsDialog, RefusedNamesShowTheBoxAndTouchNoFile) {
  for (const std::string typed : {"..", ".HIDDEN", "A/B", "A\\B"}) {
    Caller c;
    const Outcome o = ask("type " + typed + "\nkey Enter\nkey Enter\n", c);
    EXPECT_EQ(o.status, dialogs::RESULTS_FILE_CANCELLED) << typed;
    EXPECT_TRUE(c.calls.empty()) << typed;
    EXPECT_EQ(o.screen.traceWith("\"недоступен\"").size(), 1u) << typed;
  }
  Caller empty;
  // A name left blank is refused in the same way.
  EXPECT_EQ(ask("key Enter\nkey Enter\n", empty).status, dialogs::RESULTS_FILE_CANCELLED);
  EXPECT_TRUE(empty.calls.empty());
}

// This name passes the check, and it is the create action that fails; the outcome is still the
// same box and the cancelled status.
TEST(ResultsDialog, AFileThatCannotBeMadeShowsTheBox) {
  Caller c;
  c.createGives = dialogs::ResultsOpen::Failed;
  const Outcome o = ask("type OUT.TXT\nkey Enter\nkey Enter\n", c);
  EXPECT_EQ(o.status, dialogs::RESULTS_FILE_CANCELLED);
  EXPECT_EQ(o.screen.traceWith("x=46 y=8 font=FONT13 colour=152 \"OUT.TXT     \"").size(), 1u);
  EXPECT_EQ(o.screen.traceWith("x=46 y=10 font=FONT13 colour=248 \"для записи\"").size(), 1u);
}

// Exists from the create action is what brings up the question. "No" has a status of its own,
// apart from cancelled, and cover is not called. After "yes" cover follows create with the same
// padded name, and its answer of Opened gives the open status.
TEST(ResultsDialog, AnExistingFileIsCoveredOnlyAfterYes) {
  Caller no;
  no.createGives = dialogs::ResultsOpen::Exists;
  const Outcome refused = ask("type OUT.TXT\nkey Enter\n" + kNo, no);
  EXPECT_EQ(refused.status, dialogs::RESULTS_FILE_NOT_COVERED);
  EXPECT_EQ(no.calls, std::vector<std::string>{"create OUT.TXT     "});
  EXPECT_EQ(refused.screen.traceWith("\" Поверх    \"").size(), 1u);

  Caller yes;
  yes.createGives = dialogs::ResultsOpen::Exists;
  const Outcome covered = ask("type OUT.TXT\nkey Enter\n" + kYes, yes);
  EXPECT_EQ(covered.status, dialogs::RESULTS_FILE_OPEN);
  EXPECT_EQ(yes.calls, (std::vector<std::string>{"create OUT.TXT     ", "cover OUT.TXT     "}));
}

// Typed text reaches the caller's name only when it is accepted, so F10 drops NEW.TXT and the old
// name stays.
TEST(ResultsDialog, F10LeavesTheNameAsItWas) {
  Caller c;
  const Outcome o = ask("type NEW.TXT\nkey F10\n", c, "OLD.TXT     ");
  EXPECT_EQ(o.status, dialogs::RESULTS_FILE_CANCELLED);
  EXPECT_EQ(o.name, "OLD.TXT     ");
  EXPECT_TRUE(c.calls.empty());
}
