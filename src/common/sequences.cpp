// Exchange sorts, counters over combinations, tuples and cyclic orders, and duplicate
// removal on the program's 1-based fixed arrays.
#include "common/sequences.h"

#include <utility>

namespace {

// Stable exchange sort: on each out-of-order neighbour pair exchange and step back one
// place. `less(i, j)` compares the entries at i and j, `exchange(i, j)` swaps them and
// whatever travels with them.
template <typename Less, typename Exchange>
void exchangeSort(std::int16_t count, Less less, Exchange exchange) {
  int i = 1;
  while (i < count) {
    if (less(i + 1, i)) {
      exchange(i, i + 1);
      if (i > 1) --i;
    } else {
      ++i;
    }
  }
}

}  // namespace

void nextCombination(std::int16_t n, std::int16_t k, OneBasedView<std::int16_t> combination,
                     std::int16_t& done) {
  done = 1;
  if (n <= k) return;
  for (int i = k; i >= 1; --i) {
    if (combination[i] < n - k + i) {
      ++combination[i];
      for (int j = i + 1; j <= k; ++j)
        combination[j] = static_cast<std::int16_t>(combination[j - 1] + 1);
      done = 0;
      return;
    }
  }
}

void sortAscending(OneBasedView<std::int16_t> values, std::int16_t count) {
  exchangeSort(
      count, [&](int i, int j) { return values[i] < values[j]; },
      [&](int i, int j) { std::swap(values[i], values[j]); });
}

void sortWithIndex(OneBasedView<std::int16_t> values, std::int16_t count,
                   OneBasedView<std::int16_t> index) {
  for (int i = 1; i <= count; ++i) index[i] = static_cast<std::int16_t>(i);
  exchangeSort(
      count, [&](int i, int j) { return values[i] < values[j]; },
      [&](int i, int j) {
        std::swap(values[i], values[j]);
        std::swap(index[i], index[j]);
      });
}

void sortWithRanks(OneBasedView<std::int16_t> values, std::int16_t count,
                   OneBasedView<std::int16_t> index, OneBasedView<std::int16_t> rank) {
  sortWithIndex(values, count, index);
  for (int i = 1; i <= count; ++i) rank[index[i]] = static_cast<std::int16_t>(i);
}

void nextTuple(std::int16_t n, OneBasedView<std::int16_t> current,
               OneBasedView<const std::int16_t> start, OneBasedView<const std::int16_t> limit,
               std::int16_t& done) {
  for (int i = 1; i <= n; ++i) {
    if (current[i] < limit[i]) {
      ++current[i];
      for (int j = 1; j < i; ++j) current[j] = start[j];
      done = 0;
      return;
    }
  }
  done = 1;
}

namespace {

template <typename T>
void removeDuplicates(OneBasedView<T> values, std::int16_t& count) {
  if (count < 2) return;
  int kept = 0;
  for (int i = 1; i <= count; ++i) {
    bool seen = false;
    for (int j = 1; j <= kept && !seen; ++j) seen = values[j] == values[i];
    if (!seen) values[++kept] = values[i];
  }
  count = static_cast<std::int16_t>(kept);
}

}  // namespace

void removeDuplicateNumbers(OneBasedView<std::int16_t> values, std::int16_t& count) {
  removeDuplicates(values, count);
}

void removeDuplicateCharacters(OneBasedView<char> characters, std::int16_t& count) {
  removeDuplicates(characters, count);
}

void sortCharacters(OneBasedView<char> characters, std::int16_t count) {
  exchangeSort(
      count,
      [&](int i, int j) {
        return static_cast<unsigned char>(characters[i]) < static_cast<unsigned char>(characters[j]);
      },
      [&](int i, int j) { std::swap(characters[i], characters[j]); });
}

void sortRealsDescending(OneBasedView<float> values, std::int16_t count,
                         OneBasedView<std::int16_t> index) {
  if (count < 2) return;
  for (int i = 1; i <= count; ++i) index[i] = static_cast<std::int16_t>(i);
  // Passes from the end of the array towards the front; each carries the largest value
  // of the unsorted tail forward. Only a strictly larger value moves, so ties keep order.
  for (int front = 1; front < count; ++front) {
    bool exchanged = false;
    for (int i = count; i > front; --i) {
      if (values[i] > values[i - 1]) {
        std::swap(values[i], values[i - 1]);
        std::swap(index[i], index[i - 1]);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
}

void nextCyclicOrder(OneBasedView<std::int16_t> sequence, OneBasedView<std::int16_t> code,
                     std::int16_t n, std::int16_t& done) {
  // Fewer than three points have a single order; the start 1, 2, 3 is cut to them so
  // that a short sequence array is never written past n.
  int length = n < 3 ? n : 3;
  for (int i = 1; i <= length; ++i) sequence[i] = static_cast<std::int16_t>(i);
  for (int i = 1; i <= n - 3; ++i) {
    int after = 1;
    while (sequence[after] != code[i]) ++after;
    for (int j = length; j > after; --j) sequence[j + 1] = sequence[j];
    sequence[after + 1] = static_cast<std::int16_t>(i + 3);
    ++length;
  }
  done = 1;
  for (int i = 1; i <= n - 3; ++i) {
    if (code[i] != i + 2) {
      ++code[i];
      for (int j = 1; j < i; ++j) code[j] = 1;
      done = 0;
      return;
    }
  }
}
