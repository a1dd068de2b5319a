// A vector whose elements are numbered from 1, as the browser's tables and
// lists number them: element k is [k] for k = 1..count(). The storage keeps
// an unused element 0 (a T()) in front, so code handed the storage for bulk
// work indexes it by the same numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

template <typename T>
class OneBasedVector {
 public:
  OneBasedVector() = default;
  // Elements 1..count, each a copy of value.
  explicit OneBasedVector(int32_t count, const T& value = T()) { assign(count, value); }
  // The given elements as elements 1, 2, ...
  OneBasedVector(std::initializer_list<T> elements) {
    items_.reserve(elements.size() + 1);
    items_.emplace_back();
    items_.insert(items_.end(), elements.begin(), elements.end());
  }

  // The number of elements 1..n; element 0 is not counted.
  int32_t count() const { return items_.empty() ? 0 : static_cast<int32_t>(items_.size() - 1); }
  bool empty() const { return count() == 0; }

  T& operator[](int32_t k) { return items_[static_cast<size_t>(k)]; }
  const T& operator[](int32_t k) const { return items_[static_cast<size_t>(k)]; }

  // Elements 1..n, for range loops and algorithms.
  auto begin() { return items_.empty() ? items_.end() : items_.begin() + 1; }
  auto end() { return items_.end(); }
  auto begin() const { return items_.empty() ? items_.end() : items_.begin() + 1; }
  auto end() const { return items_.end(); }

  // Elements past count are dropped; new ones are copies of value.
  void resize(int32_t count, const T& value = T()) {
    if (items_.empty()) items_.emplace_back();
    items_.resize(Slots(count), value);
  }
  void assign(int32_t count, const T& value) {
    items_.assign(Slots(count), value);
    items_[0] = T();
  }
  void reserve(int32_t count) { items_.reserve(Slots(count)); }
  void clear() { items_.clear(); }
  // Adds element count() + 1.
  void push_back(T value) {
    if (items_.empty()) items_.emplace_back();
    items_.push_back(std::move(value));
  }

  // The storage, element 0 included: index k holds element k. Code that
  // changes its size keeps element 0 in front (or leaves it empty).
  std::vector<T>& storage() { return items_; }
  const std::vector<T>& storage() const { return items_; }

 private:
  static size_t Slots(int32_t count) { return count < 0 ? 1 : static_cast<size_t>(count) + 1; }

  std::vector<T> items_;
};
