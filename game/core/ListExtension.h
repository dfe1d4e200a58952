/*
 * Tests emptiness by comparing iterators, so a list needs only begin() and end().
 */
#pragma once

namespace rb {

struct ListExtension {
  template <class List>
  static bool IsEmpty(const List& list) {
    return list.begin() == list.end();
  }
};

}  // namespace rb
