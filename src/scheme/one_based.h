// Fixed-capacity arrays indexed from 1, as every table of the program is.
//
// An index outside 1..N is a programming error, never a silent overrun: it ends the
// program through capacityFault() with the file and line of the access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <source_location>

[[noreturn]] inline void capacityFault(long index, long capacity,
                                       std::source_location where = std::source_location::current()) {
  std::fprintf(stderr, "index %ld outside 1..%ld at %s:%u\n", index, capacity, where.file_name(),
               static_cast<unsigned>(where.line()));
  std::abort();
}

template <typename T, std::size_t N>
struct OneBased {
  std::array<T, N> items{};

  static constexpr int capacity() { return static_cast<int>(N); }

  constexpr T& operator[](long i) {
    if (i < 1 || i > static_cast<long>(N)) capacityFault(i, static_cast<long>(N));
    return items[static_cast<std::size_t>(i - 1)];
  }
  constexpr const T& operator[](long i) const {
    if (i < 1 || i > static_cast<long>(N)) capacityFault(i, static_cast<long>(N));
    return items[static_cast<std::size_t>(i - 1)];
  }
  constexpr void fill(const T& v) { items.fill(v); }
  constexpr T* data() { return items.data(); }
  constexpr const T* data() const { return items.data(); }
  constexpr auto begin() { return items.begin(); }
  constexpr auto end() { return items.end(); }
  constexpr auto begin() const { return items.begin(); }
  constexpr auto end() const { return items.end(); }
  friend constexpr bool operator==(const OneBased&, const OneBased&) = default;
};
