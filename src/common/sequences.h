// Ordering helpers shared by the scheme check, the mode study, the analysis, the
// planarity search and the synthesis tools: exchange sorts, the combination, tuple and
// cyclic-order counters, and duplicate removal.
//
// Calling convention (the same for the solver in analysis/solver.h):
//   - Arrays are 1-based: a routine takes an OneBasedView<T> (common/one_based.h), so
//     callers simply pass their fixed arrays:
//         OneBased<std::int16_t, 10> c{};  ...  nextCombination(n, k, c, done);
//   - Integers are 16-bit, reals single precision; counts that a routine updates are
//     taken by reference, and every "done" flag is an output argument: 0 = a next value
//     was produced, 1 = the sequence is exhausted.
//   - Sorting is by adjacent exchanges, so equal values keep their relative order.
#pragma once

#include <cstdint>

#include "common/one_based.h"

// Advances the k-subset combination(1..k) of 1..n, kept increasing, to the next one in
// lexicographic order. done = 1 when none follows, and at once (unchanged) when n <= k.
void nextCombination(std::int16_t n, std::int16_t k, OneBasedView<std::int16_t> combination,
                     std::int16_t& done);

// Ascending sort of values(1..count).
void sortAscending(OneBasedView<std::int16_t> values, std::int16_t count);

// index(1..count) = 1..count, then values sorted ascending with index carried along:
// index(i) is the original position of the i-th smallest value.
void sortWithIndex(OneBasedView<std::int16_t> values, std::int16_t count,
                   OneBasedView<std::int16_t> index);

// As sortWithIndex, then rank(index(i)) = i: the sorted place of each original entry.
void sortWithRanks(OneBasedView<std::int16_t> values, std::int16_t count,
                   OneBasedView<std::int16_t> index, OneBasedView<std::int16_t> rank);

// Mixed-radix counter over positions 1..n, position 1 fastest: the first position below
// its limit is increased and the positions before it get their start values.
void nextTuple(std::int16_t n, OneBasedView<std::int16_t> current,
               OneBasedView<const std::int16_t> start, OneBasedView<const std::int16_t> limit,
               std::int16_t& done);

// Keeps the first occurrence of each value, packed to the front; count becomes the number
// kept. Counts below 2 are left alone.
void removeDuplicateNumbers(OneBasedView<std::int16_t> values, std::int16_t& count);

// The same for single characters, compared byte for byte.
void removeDuplicateCharacters(OneBasedView<char> characters, std::int16_t& count);

// Ascending sort of characters(1..count) by byte code (0..255).
void sortCharacters(OneBasedView<char> characters, std::int16_t count);

// index(1..count) = 1..count and values sorted into descending order, index carried
// along; ties keep their order. Counts below 2 leave values and index untouched.
void sortRealsDescending(OneBasedView<float> values, std::int16_t count,
                         OneBasedView<std::int16_t> index);

// Builds sequence(1..n) from code(1..n-3) (start 1, 2, 3; insert i + 3 right after the
// value code(i)), then advances the code. Starting from all 1s and calling until
// done = 1 visits every cyclic order of 1..n up to direction once, (n - 1)!/2 in all.
void nextCyclicOrder(OneBasedView<std::int16_t> sequence, OneBasedView<std::int16_t> code,
                     std::int16_t n, std::int16_t& done);
