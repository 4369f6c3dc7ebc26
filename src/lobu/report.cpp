// The check table and the result report of lobu, column for column as the program has
// always printed them (the first column of each line is the old line control blank).
#include "lobu/report.h"

#include <algorithm>

#include "common/cp866.h"
#include "common/numfmt.h"

namespace lobu {

using namespace cp866::literals;
using numfmt::formatFixed;
using numfmt::formatInt;

namespace {

// n must not be negative: the cast would turn it into a huge size and the string constructor would
// throw. planetCountField keeps its own widths at zero or above.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string s(std::string_view v) { return std::string(v); }

std::string checkRow(std::string_view label, int before, int after, const std::string& value) {
  return " I" + blanks(before) + s(label) + blanks(after) + "I  " + value;
}

}  // namespace

Lines checkTable(const DesignData& d) {
  Lines out;
  out.emplace_back("");
  out.emplace_back("");
  out.push_back(" " + s("Проверьте исходные данные:"_cp));
  out.emplace_back("");
  // fixedWidth pads with blanks or cuts to NAME_WIDTH bytes, which are also characters in a
  // one-byte code page.
  out.push_back(checkRow("NAME", 4, 4, fixedWidth(d.NAME, NAME_WIDTH)));
  out.push_back(checkRow("NRAD", 4, 4, formatInt(d.NRAD, 1)));
  out.push_back(checkRow("M", 5, 6, formatFixed(d.M, 6, 3)));
  out.push_back(checkRow("K", 5, 6, formatFixed(d.K, 6, 3)));
  out.push_back(checkRow("DELK", 3, 5, formatFixed(d.DELK, 5, 3)));
  out.push_back(checkRow("DF1MIN", 3, 3, formatFixed(d.DF1MIN, 8, 3)));
  out.push_back(checkRow("DF2MAX", 3, 3, formatFixed(d.DF2MAX, 8, 3)));
  out.push_back(checkRow("DF4MIN", 3, 3, formatFixed(d.DF4MIN, 8, 3)));
  out.push_back(checkRow("AKX", 4, 5, formatFixed(d.AKX, 5, 3)));
  out.push_back(checkRow("DELTA", 3, 4, formatFixed(d.DELTA, 7, 3)));
  out.push_back(checkRow("EMIN", 4, 4, formatFixed(d.EMIN, 5, 3)));
  // Three values share this row, so it is put together without checkRow; its label with a blank on
  // each side fills the same 12 columns.
  out.push_back(" I ALFA,HA,CF I  " + formatFixed(d.ALFA, 6, 3) + "  " + formatFixed(d.HA, 6, 3) + "  " +
                formatFixed(d.CF, 6, 3));
  out.emplace_back("");
  out.push_back(s(" Все правильно ?"_cp));
  out.push_back(s(" 1-да, 0 - на изменение исходных данных"_cp));
  return out;
}

Lines reportDataPart(const DesignData& d) {
  Lines out;
  out.emplace_back("");
  out.emplace_back("");
  out.emplace_back("");
  out.push_back(blanks(7) + fixedWidth(d.NAME, NAME_WIDTH));
  out.emplace_back("");
  out.push_back(blanks(10) + s("Номер ряда NRAD="_cp) + formatInt(d.NRAD, 1));
  out.emplace_back("");
  out.push_back(blanks(10) + s(" ИСХОДНЫЕ ДАННЫЕ:"_cp));
  out.emplace_back("");
  out.push_back(blanks(3) + "M=" + formatFixed(d.M, 6, 3) + s(" мм"_cp) + blanks(2) + "K=" + formatFixed(d.K, 6, 3) +
                blanks(2) + "DELK=" + formatFixed(d.DELK, 5, 3));
  out.push_back(blanks(3) + "DF1MIN=" + formatFixed(d.DF1MIN, 7, 3) + s(" мм"_cp) + blanks(2) + "DFMAX=" +
                formatFixed(d.DF2MAX, 7, 3) + s(" мм"_cp) + blanks(2) + "DF4MIN=" + formatFixed(d.DF4MIN, 7, 3) +
                s(" мм"_cp));
  out.push_back(blanks(3) + "AKX=" + formatFixed(d.AKX, 5, 3) + blanks(2) + "DELTA=" + formatFixed(d.DELTA, 6, 3) +
                s(" мм"_cp));
  out.emplace_back("");
  out.push_back(blanks(3) + "EMIN= " + formatFixed(d.EMIN, 5, 3));
  out.emplace_back("");
  out.push_back(blanks(6) + s("Параметры исходного контурa:"_cp));
  // The label НА is in Cyrillic letters, hence the _cp, so a text search for the Latin HA does not
  // find it.
  out.push_back(blanks(3) + "ALFA= " + formatFixed(d.ALFA, 6, 3) + s(" град"_cp) + blanks(2) + s("НА= "_cp) +
                formatFixed(d.HA, 5, 3) + blanks(2) + "CF= " + formatFixed(d.CF, 5, 3));
  out.emplace_back("");
  return out;
}

Lines reportResultsTitle() {
  Lines out;
  out.emplace_back("");
  out.push_back(blanks(10) + s("           РЕЗУЛЬТАТЫ РАСЧЕТА:"_cp));
  out.emplace_back("");
  out.emplace_back("");
  return out;
}

// The headings follow the order of the three lines of reportVariant, so a field moved there must
// move here too. The (%) completes the heading DK above it, which is why a variant's third line
// has no seventh value.
Lines reportTableHeader() {
  return {
      blanks(3) + "N" + blanks(4) + "Z1" + blanks(6) + "Z4" + blanks(6) + "Z2" + blanks(6) + "DF1" + blanks(6) + "DF4" +
          blanks(6) + "DF2" + blanks(7) + "K",
      blanks(8) + "X1" + blanks(6) + "X4" + blanks(6) + "X2" + blanks(6) + "DA1" + blanks(6) + "DA4" + blanks(6) +
          "DA2" + blanks(7) + "DK",
      blanks(8) + "E14" + blanks(5) + "LAM" + blanks(5) + "E42" + blanks(5) + "ALW14" + blanks(4) + "AW" + blanks(7) +
          "ALW2" + blanks(6) + "(%)",
      "",
  };
}

// LAM is filled from index 1, so lamCount is also the last index in use. With no counts the field
// is seven blanks.
std::string planetCountField(const ToothVariant& v) {
  const int n = v.lamCount;
  std::string counts;
  for (int j = 1; j <= n; ++j) {
    if (j > 1) counts += ',';
    counts += std::to_string(v.LAM[j]);  // in full, however many digits
  }
  // Up to four one-digit counts keep the table's seven columns, fewer standing further
  // right. Longer lists widen the field, with one blank at least between them and E14.
  const int after = n == 1 ? 2 : n == 2 ? 1 : 0;
  // "3" gets 4 blanks before and 2 after, "3,4" gets 3 and 1, "3,4,6" gets 2 and 0, each 7 columns
  // in all. For "3,4,5,6" the subtraction leaves 0 and max raises it to 1, so that field takes 8.
  const int before = std::max(1, 7 - static_cast<int>(counts.size()) - after);
  return blanks(before) + counts + blanks(after);
}

Lines reportVariant(const ToothVariant& v) {
  Lines out;
  out.push_back(blanks(2) + formatInt(v.N, 2) + blanks(1) + formatFixed(static_cast<float>(v.Z1), 6, 0) + blanks(2) +
                formatFixed(static_cast<float>(v.Z4), 6, 0) + blanks(2) + formatFixed(static_cast<float>(v.Z2), 6, 0) +
                blanks(2) + formatFixed(v.DF1, 9, 3) + formatFixed(v.DF4, 9, 3) + formatFixed(v.DF2, 9, 3) + blanks(2) +
                formatFixed(v.K, 6, 3));
  // The widths of the three lines add up alike: DF1, DA1 and ALW14 end in column 38, the next two
  // fields in 47 and 56, K and DK in 64. A width changed in one line has to be made up for in the
  // same line.
  out.push_back(blanks(4) + formatFixed(v.X1, 8, 3) + formatFixed(v.X4, 8, 3) + formatFixed(v.X2, 9, 3) +
                formatFixed(v.DA1, 9, 3) + formatFixed(v.DA4, 9, 3) + formatFixed(v.DA2, 9, 3) +
                formatFixed(v.DK, 8, 3));
  out.push_back(blanks(4) + formatFixed(v.E14, 9, 3) + planetCountField(v) + formatFixed(v.E42, 9, 3) +
                formatFixed(v.ALW14, 9, 3) + formatFixed(v.AW, 9, 3) + formatFixed(v.ALW2, 9, 3));
  out.emplace_back("");
  return out;
}

Lines reportForFile(const DesignData& d, const VariantTable& t) {
  Lines out = reportDataPart(d);
  auto append = [&out](const Lines& more) { out.insert(out.end(), more.begin(), more.end()); };
  append(reportResultsTitle());
  append(reportTableHeader());
  // Variants are stored from index 1, so slot 0 is passed over and count itself is included. With
  // count 0 the report ends after the table header.
  for (int i = 1; i <= t.count; ++i) append(reportVariant(t.variants[i]));
  return out;
}

// The lines are in code page 866 already and are copied byte for byte; encoding them again would
// spoil the Cyrillic.
std::string resultFileBytes(const Lines& lines) {
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  return bytes;
}

}  // namespace lobu
