// Fixed-capacity arrays indexed from 1, as every table of both programs is, and the
// checked 1-based window that routines take on them.
//
// An index outside 1..N is a programming error, never a silent overrun: it ends the
// program through capacityFault() with the file and line of the access.
//
// A routine that works on "the first n entries" of any table takes an OneBasedView<T>:
// every OneBased<T, N> converts to it implicitly (the whole array is visible), and raw
// storage can be wrapped with OneBasedView<T>(pointer, capacity).
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <type_traits>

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

template <typename T>
class OneBasedView {
 public:
  constexpr OneBasedView(T* first, long capacity) : first_(first), capacity_(capacity) {}

  template <typename U, std::size_t N>
    requires std::is_same_v<std::remove_const_t<T>, U>
  constexpr OneBasedView(OneBased<U, N>& array)  // NOLINT(google-explicit-constructor)
      : first_(array.data()), capacity_(static_cast<long>(N)) {}

  template <typename U, std::size_t N>
    requires(std::is_const_v<T> && std::is_same_v<std::remove_const_t<T>, U>)
  constexpr OneBasedView(const OneBased<U, N>& array)  // NOLINT(google-explicit-constructor)
      : first_(array.data()), capacity_(static_cast<long>(N)) {}

  template <typename U>
    requires(std::is_const_v<T> && std::is_same_v<std::remove_const_t<T>, U>)
  constexpr OneBasedView(OneBasedView<U> other)  // NOLINT(google-explicit-constructor)
      : first_(other.data()), capacity_(other.capacity()) {}

  constexpr T& operator[](long i) const {
    if (i < 1 || i > capacity_) capacityFault(i, capacity_);
    return first_[i - 1];
  }
  constexpr long capacity() const { return capacity_; }
  constexpr T* data() const { return first_; }

 private:
  T* first_;
  long capacity_;
};
