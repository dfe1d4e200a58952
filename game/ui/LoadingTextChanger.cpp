#include "game/ui/LoadingTextChanger.h"

namespace rb {

void LoadingTextChanger::Start() { StartCoroutine(TypeTexts()); }

namespace {

// Length in bytes of the UTF-8 character that starts with `lead`, so a name with accents is
// typed one letter per step rather than one byte.
std::size_t CharLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

Sequence LoadingTextChanger::TypeTexts() {
  // Copied: an edit of the list while typing must not move the walk.
  const std::vector<std::string> all = texts;
  for (const std::string& s : all) {
    if (t) t->text.clear();
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t n = std::min(CharLength(static_cast<unsigned char>(s[i])), s.size() - i);
      co_await WaitForSeconds{wait};
      if (t) t->text.append(s, i, n);
      i += n;
    }
  }
}

}  // namespace rb
