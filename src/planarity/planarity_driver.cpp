// The planarity driver: from the topology and the listed control elements to a
// verdict. The member table is brought into a canonical numbering (elements by how
// much they are shared, mechanisms by their sorted member triples) so that the search
// sees the same graph whatever the order of entry; the scheme's own table is written
// back before every return.
#include <cstdio>

#include "common/cp866.h"
#include "common/sequences.h"
#include "planarity/planarity.h"
#include "platform/platform.h"

using namespace scheme;

namespace planarity {

using namespace cp866::literals;

namespace {

using i16 = std::int16_t;

constexpr std::uint8_t NOTE_FILL = 15;
constexpr std::uint8_t NOTE_TEXT = 240;
constexpr std::uint8_t RESULT_FILL = 7;
constexpr std::uint8_t RESULT_TEXT = 112;
constexpr std::uint8_t COUNT_TEXT = 127;
// The count is written over the asterisks of the "Число решений ***" line. That text has 18
// characters before the first asterisk, so the count starts at column 41 + 18 = 59. A change to
// the wording or the indent must move COUNT_COLUMN as well.
constexpr i16 TEXT_COLUMN = 41;
constexpr i16 COUNT_COLUMN = 59;
constexpr i16 COUNT_ROW = 29;

// Puts the scheme's member table back however the run ends.
struct MemberTableGuard {
  SchemeTopology& topology;
  // A full copy of the table, taken before the canonical numbering overwrites it.
  decltype(SchemeTopology::mechanismElements) saved;
  explicit MemberTableGuard(SchemeTopology& t) : topology(t), saved(t.mechanismElements) {}
  // Runs on each return and also when an exception unwinds the stack. The guard holds a reference,
  // so the topology must outlive it.
  ~MemberTableGuard() { topology.mechanismElements = saved; }
  MemberTableGuard(const MemberTableGuard&) = delete;
  MemberTableGuard& operator=(const MemberTableGuard&) = delete;
};

// Lines are kept in the order of the calls, and planarityWindowText lets a later line overwrite an
// earlier one on the same row.
void addLine(PlanarityWindow& window, i16 row, std::string_view text,
             std::uint8_t colour, i16 column = TEXT_COLUMN) {
  window.lines.push_back(WindowText{column, row, colour, std::string(text)});
}

// The limits named in this text are those tested in preparePlanarity: 5 mechanisms when dof is 2,
// otherwise 6. Change both together.
PlanarityWindow limitWindow() {
  PlanarityWindow w;
  w.fillColour = NOTE_FILL;
  addLine(w, 25, "Определение планарности производится"_cp, NOTE_TEXT);
  addLine(w, 26, "для схем с суммарным числом планета-"_cp, NOTE_TEXT);
  addLine(w, 27, "рных механизмов и механизмов муфт,  "_cp, NOTE_TEXT);
  addLine(w, 28, "не превышающем:                     "_cp, NOTE_TEXT);
  addLine(w, 29, "   5 - для двустепенных КПП         "_cp, NOTE_TEXT);
  addLine(w, 30, "   6 - для 3...5 степенных КПП      "_cp, NOTE_TEXT);
  return w;
}

PlanarityWindow serialWindow() {
  PlanarityWindow w;
  w.fillColour = NOTE_FILL;
  addLine(w, 25, "Рассматриваемая кинематическая схема"_cp, NOTE_TEXT);
  addLine(w, 26, "представляет собой последовательное "_cp, NOTE_TEXT);
  addLine(w, 27, "соединение более простых частей.    "_cp, NOTE_TEXT);
  addLine(w, 29, "    Планарность каждой части следует"_cp, NOTE_TEXT);
  addLine(w, 30, "определять отдельно.                "_cp, NOTE_TEXT);
  return w;
}

// The search or the count stopped on a full table: the code is shown and the study
// goes on.
PlanarityWindow stopWindow(const std::string& code) {
  PlanarityWindow w;
  w.fillColour = NOTE_FILL;
  addLine(w, 25, "Определение планарности прервано:   "_cp, NOTE_TEXT);
  addLine(w, 27, "переполнена рабочая таблица поиска. "_cp, NOTE_TEXT);
  addLine(w, 29, std::string("    Внутренний код "_cp) + code, NOTE_TEXT);
  return w;
}

// Gives exactly three characters, the width of the asterisk field: 7 becomes "  7" and -99 still
// fits. A count outside -99 to 999 would run past the field, so it leaves the asterisks standing.
std::string countText(i16 count) {
  if (count > 999 || count < -99) return "***";
  char text[8];
  std::snprintf(text, sizeof text, "%3d", static_cast<int>(count));
  return text;
}

PlanarityWindow resultWindow(PlanarityVerdict verdict, i16 count) {
  PlanarityWindow w;
  w.fillColour = RESULT_FILL;
  // Only NonPlanar and Coaxial are told apart by name; any other verdict gets the non-coaxial
  // wording. The caller therefore gives TooLarge, Serial and Stopped windows of their own.
  if (verdict == PlanarityVerdict::NonPlanar) {
    // The text has 31 characters against 36 in the other lines, so it starts 3 columns further
    // right to sit near the middle.
    addLine(w, 25, "Кинематическая схема НЕПЛАНАРНА"_cp, NOTE_TEXT, 44);
    return w;
  }
  addLine(w, 26, "Кинематическая схема планарна при   "_cp, RESULT_TEXT);
  if (verdict == PlanarityVerdict::Coaxial)
    addLine(w, 27, "соосных ведущем и ведомом звеньях.  "_cp, RESULT_TEXT);
  else
    addLine(w, 27, "НЕСООСНЫХ ведущем и ведомом звеньях."_cp, RESULT_TEXT);
  addLine(w, 29, "    Число решений ***               "_cp, RESULT_TEXT);
  // Must come after the asterisk line of the same row, or the asterisks would cover the count.
  addLine(w, COUNT_ROW, countText(count), COUNT_TEXT, COUNT_COLUMN);
  return w;
}

bool isClutchLetter(const SchemeTopology& t, char letter) {
  for (int i = 1; i <= t.clutchCount; ++i)
    if (t.clutchLetters[i] == letter) return true;
  return false;
}

}  // namespace

// Only members and groupSize are read, so the result may be written into work.elementDegree
// itself, as the callers here do.
void computeElementDegree(const PlanarityWork& work, OneBased<std::int16_t, MAX_ELEMENTS>& degree) {
  for (auto& d : degree) d = 0;
  for (int p = 1; p <= work.mechanismCount; ++p)
    for (int j = 1; j <= work.groupSize[p]; ++j) ++degree[work.members[p][j]];
}

// Needs degrees that belong to the same numbering as the member table. A mechanism (1,2,3) with
// degrees 3, 2 and 1 adds 2 + 1 = 3 to element 1, 3 + 1 = 4 to element 2 and 3 + 2 = 5 to element
// 3.
void computeElementWeight(const PlanarityWork& work,
                          const OneBased<std::int16_t, MAX_ELEMENTS>& degree,
                          OneBased<std::int16_t, MAX_ELEMENTS>& weight) {
  for (auto& w : weight) w = 0;
  for (int p = 1; p <= work.mechanismCount; ++p)
    for (int j = 1; j <= work.groupSize[p]; ++j)
      for (int k = 1; k <= work.groupSize[p]; ++k)
        if (k != j) weight[work.members[p][j]] = static_cast<i16>(weight[work.members[p][j]] +
                                                                   degree[work.members[p][k]]);
}

// Strikes members out of a copy of the table, then checks whether the mechanisms still hang
// together through what is left. Take (1,2,3), (1,2,4), (1,5,6) with lastShared 2 and d 1: only
// element 2 remains, in the first two mechanisms. The count is 2, less than 3, so the result is 1.
std::int16_t isSerialConnection(const OneBased<OneBased<std::int16_t, 3>, MAX_SLOTS>& members,
                                std::int16_t mechanismCount,
                                const OneBased<std::int16_t, MAX_SLOTS>& groupSize,
                                std::int16_t lastShared, std::int16_t d) {
  auto table = members;
  // Element numbers start at 1, so 0 can mark a member taken out.
  for (int p = 1; p <= mechanismCount; ++p)
    for (int j = 1; j <= groupSize[p]; ++j)
      if (table[p][j] > lastShared || table[p][j] == d) table[p][j] = 0;
  // The test against 0 keeps two struck-out members from passing as a common element.
  auto shares = [&](int a, int b) {
    for (int i = 1; i <= groupSize[a]; ++i)
      for (int j = 1; j <= groupSize[b]; ++j)
        if (table[a][i] != 0 && table[a][i] == table[b][j]) return true;
    return false;
  };
  // Mechanisms reached from mechanism 1 through shared members; mechanism 1 itself
  // counts only when it shares a member with another.
  OneBased<i16, MAX_SLOTS> marked{};
  // Repeats until a pass marks nothing new, because a mechanism may be reachable only through one
  // with a higher number that is marked later. Marks are never removed, so the loop ends.
  bool grown = true;
  while (grown) {
    grown = false;
    for (int g = 2; g <= mechanismCount; ++g) {
      if (marked[g]) continue;
      bool reach = shares(1, g);
      for (int h = 2; h <= mechanismCount && !reach; ++h) reach = marked[h] && shares(h, g);
      if (reach) marked[g] = grown = true;
    }
  }
  int count = 0;
  for (int g = 2; g <= mechanismCount; ++g) count += marked[g];
  // Mechanism 1 is never marked itself; it is added here once at least one other mechanism was
  // reached from it.
  if (count > 0) ++count;
  return count < mechanismCount ? 1 : 0;
}

namespace {

// The groups (members) of the mechanisms, three elements each, as the topology has them.
void copyGroups(const SchemeTopology& topology, PlanarityWork& work) {
  for (int p = 1; p <= work.mechanismCount; ++p) {
    // Each group gets size 3, so later steps may move members between rows without moving the
    // sizes.
    work.groupSize[p] = 3;
    for (int j = 1; j <= 3; ++j) work.members[p][j] = topology.mechanismElements[p][j];
  }
}

// The elements that must lie outside (O, X and every listed brake) and the clutch
// elements, in the topology's numbering.
void listOuterAndClutchElements(const SchemeTopology& topology, const std::string& listedLetters,
                                PlanarityWork& work) {
  const i16 N = work.elementCount;
  // Elements 1 and 2 of the topology are O and X. They are required whatever letters are listed,
  // which is why the letter search below starts at 3.
  work.requiredOuterElements[1] = 1;
  work.requiredOuterElements[2] = 2;
  work.requiredCount = 2;
  for (char letter : listedLetters) {
    // Clutch letters put nothing on the outer side; the clutch elements are collected from the
    // topology below, listed or not.
    if (isClutchLetter(topology, letter)) continue;
    for (i16 e = 3; e <= N; ++e)
      if (topology.elementLetters[e] == letter) {
        // A letter given twice is entered twice, which does no harm to a test that asks whether
        // each required element occurs. A letter that matches no element adds nothing.
        if (work.requiredCount < MAX_ELEMENTS) work.requiredOuterElements[++work.requiredCount] = e;
        break;
      }
  }
  for (int i = 1; i <= topology.clutchCount; ++i) {
    i16 e = findElement(topology, topology.clutchLetters[i]);
    // Numbers above N do not enter the list, since the renumbering tables are filled only up to N.
    if (e <= N) work.clutchElementList[++work.clutchElementCount] = e;
  }
}

// First numbering: element numbers in order of first appearance in the groups.
void numberByFirstAppearance(PlanarityWork& work) {
  const i16 M = work.mechanismCount, N = work.elementCount;
  OneBased<i16, MAX_SLOTS * 3> seen{};
  i16 seenCount = 0;
  for (int p = 1; p <= M; ++p)
    for (int j = 1; j <= 3; ++j) seen[++seenCount] = work.members[p][j];
  removeDuplicateNumbers(seen, seenCount);
  OneBased<i16, MAX_SLOTS * 3> index{}, rank{};
  auto values = seen;
  sortWithRanks(values, seenCount, index, rank);
  // Starting from the identity gives each e up to N a value, also where the loop below ends
  // earlier at seenCount.
  for (i16 e = 1; e <= N; ++e) work.firstNumber[e] = e;
  for (i16 e = 1; e <= seenCount && e <= N; ++e) work.firstNumber[e] = rank[e];
  // From here on the members no longer carry the topology's numbers. The table firstNumber is kept
  // because the outer and clutch lists are still to be translated.
  for (int p = 1; p <= M; ++p)
    for (int j = 1; j <= 3; ++j) work.members[p][j] = work.firstNumber[work.members[p][j]];
}

// Canonical numbering from the degrees and weights: the largest key gets number 1.
// Returns each group's third member in the new numbering, before the groups are sorted.
OneBased<i16, MAX_SLOTS> numberCanonically(PlanarityWork& work) {
  const i16 M = work.mechanismCount, N = work.elementCount;
  OneBased<i16, MAX_ELEMENTS> keys{}, order{};
  // The degree decides and the weight only breaks ties, as long as the weight stays below 100.
  // With at most 6 mechanisms of three different members it is at most 6 * (6 + 6) = 72.
  for (i16 e = 1; e <= N; ++e)
    keys[e] = static_cast<i16>(100 * work.elementDegree[e] + work.elementWeight[e]);
  sortWithIndex(keys, N, order);
  // The sort runs upwards, so the numbers are dealt out from the end: order[N] gets 1 and order[1]
  // gets N. The most shared elements thus receive the lowest numbers, on which lastSharedElement
  // relies.
  for (i16 i = 1; i <= N; ++i) work.canonicalNumber[order[i]] = static_cast<i16>(N - i + 1);
  OneBased<i16, MAX_SLOTS> thirdMember{};
  for (int p = 1; p <= M; ++p) {
    for (int j = 1; j <= 3; ++j) work.members[p][j] = work.canonicalNumber[work.members[p][j]];
    // Noted now because sorting the triple loses which member stood third.
    thirdMember[p] = work.members[p][3];
  }
  return thirdMember;
}

// Canonical mechanism order: each triple sorted (remembering where its third member
// went), the triples sorted among themselves; the topology takes the new groups.
void orderMechanismsCanonically(SchemeTopology& topology, PlanarityWork& work,
                                const OneBased<i16, MAX_SLOTS>& thirdMember) {
  const i16 M = work.mechanismCount;
  // A triple (4,1,2) has third member 2; sorted it is (1,2,4), and thirdMemberPosition becomes 2.
  for (int p = 1; p <= M; ++p) {
    OneBased<i16, 3> triple{};
    for (int j = 1; j <= 3; ++j) triple[j] = work.members[p][j];
    sortAscending(triple, 3);
    for (int j = 1; j <= 3; ++j) {
      work.members[p][j] = triple[j];
      if (triple[j] == thirdMember[p]) work.thirdMemberPosition[p] = static_cast<i16>(j);
    }
  }
  // Insertion sort by first, then second, then third member. The rows above i are already in
  // order, so the first pair that needs no swap ends the inner loop.
  for (int i = 2; i <= M; ++i)
    for (int j = i; j > 1; --j) {
      const auto& a = work.members[j - 1];
      const auto& b = work.members[j];
      bool after = a[1] != b[1] ? a[1] > b[1] : a[2] != b[2] ? a[2] > b[2] : a[3] > b[3];
      if (!after) break;
      std::swap(work.members[j - 1], work.members[j]);
      // The position belongs to its triple and has to move with it.
      std::swap(work.thirdMemberPosition[j - 1], work.thirdMemberPosition[j]);
    }
  // Only the member table is replaced. The topology's letters keep the old numbering, so the two
  // do not match until the table is restored.
  for (int p = 1; p <= M; ++p)
    for (int j = 1; j <= 3; ++j) topology.mechanismElements[p][j] = work.members[p][j];
}

// In the canonical numbering: degrees and weights again, the last shared element and
// the element classes (runs of equal degree and weight).
void classifyElements(PlanarityWork& work) {
  const i16 N = work.elementCount;
  // The earlier degrees and weights were indexed by the first numbering and have to be computed
  // again for the canonical one.
  computeElementDegree(work, work.elementDegree);
  computeElementWeight(work, work.elementDegree, work.elementWeight);
  work.lastSharedElement = N;
  bool anyShared = false;
  // Canonical numbers fall with the degree, so the last hit bounds a gapless run: elements 1 to
  // lastSharedElement each lie in more than one mechanism. With no shared element the value stays
  // N.
  for (i16 e = 1; e <= N; ++e)
    if (work.elementDegree[e] > 1) {
      work.lastSharedElement = e;
      anyShared = true;
    }
  if (!anyShared) work.lastSharedElement = N;
  work.classCount = 0;
  // Stores the first element of each run. Degree and weight pairs (3,4), (2,5), (2,5), (1,6) give
  // the classes 1, 2, 4 and classCount 3.
  for (i16 e = 1; e <= N; ++e)
    if (e == 1 || work.elementDegree[e] != work.elementDegree[e - 1] ||
        work.elementWeight[e] != work.elementWeight[e - 1])
      work.elementClasses[++work.classCount] = e;
}

// The outer and clutch lists of listOuterAndClutchElements in the canonical numbering.
void renumberOuterAndClutchLists(PlanarityWork& work) {
  // The lists still hold topology numbers, so both tables are applied, firstNumber first. With
  // firstNumber(7) = 3 and canonicalNumber(3) = 1, element 7 becomes 1. A second call would
  // translate numbers already translated.
  for (int i = 1; i <= work.requiredCount; ++i)
    work.requiredOuterElements[i] =
        work.canonicalNumber[work.firstNumber[work.requiredOuterElements[i]]];
  for (int i = 1; i <= work.clutchElementCount; ++i)
    work.clutchElementList[i] = work.canonicalNumber[work.firstNumber[work.clutchElementList[i]]];
}

// One element whose removal splits the mechanisms is enough. Elements above lastSharedElement need
// no trial, because isSerialConnection strikes them out in any case.
bool serialConnection(const PlanarityWork& work) {
  for (i16 d = 1; d <= work.lastSharedElement; ++d)
    if (isSerialConnection(work.members, work.mechanismCount, work.groupSize, work.lastSharedElement, d) == 1)
      return true;
  return false;
}

}  // namespace

PlanarityVerdict preparePlanarity(SchemeTopology& topology, const std::string& listedLetters,
                                  PlanarityWork& work) {
  // Clears the lists and counters, which the steps below only append to, so a work object can be
  // used again.
  work = PlanarityWork{};
  const i16 M = topology.mechanismCount;
  work.mechanismCount = M;
  work.elementCount = topology.elementCount;
  work.dof = topology.dof;
  // Leaves before anything is copied or renumbered: work then holds only the three sizes and the
  // topology is unchanged.
  if (M > MAX_PLANARITY_MECHANISMS || (M == MAX_PLANARITY_MECHANISMS && topology.dof == 2))
    return PlanarityVerdict::TooLarge;  // beyond the limits of the method
  copyGroups(topology, work);
  // Has to run while the topology's numbering is still in force, because it looks elements up by
  // the topology's letters.
  listOuterAndClutchElements(topology, listedLetters, work);
  numberByFirstAppearance(work);
  // These values serve only to build the keys of numberCanonically; classifyElements replaces them
  // afterwards.
  computeElementDegree(work, work.elementDegree);
  computeElementWeight(work, work.elementDegree, work.elementWeight);
  const OneBased<i16, MAX_SLOTS> thirdMember = numberCanonically(work);
  orderMechanismsCanonically(topology, work, thirdMember);
  classifyElements(work);
  renumberOuterAndClutchLists(work);
  return serialConnection(work) ? PlanarityVerdict::Serial : PlanarityVerdict::NonPlanar;
}

PlanarityResult analysePlanarity(SchemeTopology& topology, const std::string& listedLetters,
                                 LayoutStore& store, const PlanarityObserver& observer) {
  // Must stand before preparePlanarity, which overwrites the member table.
  MemberTableGuard guard(topology);
  PlanarityResult result;
  PlanarityWork work;
  PlanarityVerdict first = preparePlanarity(topology, listedLetters, work);
  if (first == PlanarityVerdict::TooLarge) {
    result.verdict = first;
    result.window = limitWindow();
    return result;
  }
  if (first == PlanarityVerdict::Serial) {
    result.verdict = first;
    result.window = serialWindow();
    return result;
  }
  if (observer.searchStarts) observer.searchStarts();
  PlanarityStop stop = searchPlanarLayouts(work, store, observer.progress);
  // Called after a stopped search as well, so whatever searchStarts opened can be closed.
  if (observer.searchEnds) observer.searchEnds();
  result.layoutCount = store.count;
  i16 count = 0;
  if (!stop.stopped()) {
    // The non-coaxial count is made only when the coaxial one finds nothing. The verdict set here
    // is provisional and gives way to Stopped below if a count breaks off.
    stop = countLayoutSolutions(work, store, VARIANT_COAXIAL, count);
    result.verdict = PlanarityVerdict::Coaxial;
    if (!stop.stopped() && count == 0) {
      stop = countLayoutSolutions(work, store, VARIANT_NONCOAXIAL, count);
      result.verdict = count > 0 ? PlanarityVerdict::NonCoaxial : PlanarityVerdict::NonPlanar;
    }
  }
  // result.count stays 0 after a stop, while layoutCount still tells how many layouts were stored.
  if (stop.stopped()) {
    result.verdict = PlanarityVerdict::Stopped;
    result.stopCode = stop.code;
    result.window = stopWindow(stop.code);
    return result;
  }
  result.count = count;
  result.window = resultWindow(result.verdict, count);
  return result;
}

std::vector<std::string> planarityWindowText(const PlanarityWindow& window) {
  // Lines by row; a line written at a later column lands over the row's text.
  std::vector<std::string> out;
  // Rows come out in the order in which they first appear in the window, not sorted by number.
  std::vector<std::pair<i16, std::string>> rows;
  for (const WindowText& line : window.lines) {
    // Looked up again for each line, because emplace_back may move the strings and leave an older
    // pointer dangling.
    std::string* row = nullptr;
    for (auto& r : rows)
      if (r.first == line.row) row = &r.second;
    if (!row) {
      rows.emplace_back(line.row, std::string());
      row = &rows.back().second;
    }
    // Columns count from TEXT_COLUMN, so a line must not start left of 41: the difference would
    // wrap to a huge offset. The count at column 59 gets offset 18.
    std::size_t at = static_cast<std::size_t>(line.column - TEXT_COLUMN);
    // Padding with blanks first guarantees that the offset lies inside the string, as replace
    // requires.
    if (row->size() < at + line.text.size()) row->resize(at + line.text.size(), ' ');
    row->replace(at, line.text.size(), line.text);
  }
  for (auto& r : rows) {
    std::string text = r.second;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // A row number without a line gives no empty line: the serial window skips row 28 and yields
    // five lines.
    out.push_back(cp866::toUtf8(text));
  }
  return out;
}

// Sets only the pointer and the handles; count and the used sizes stay as they were. The store
// keeps the address of xms, which must therefore outlive it.
int reserveLayoutStore(platform::ExtendedMemory& xms, LayoutStore& store) {
  store.xms = &xms;
  int error = 0;
  xms.allocate(PLANARITY_MAIN_BLOCK_KB, store.mainHandle, error);
  if (error == 0) xms.allocate(PLANARITY_SPARE_BLOCK_KB, store.spareHandle, error);
  return error;
}

}  // namespace planarity
