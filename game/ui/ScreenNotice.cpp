#include "game/ui/ScreenNotice.h"

namespace rb {

void ScreenNotice::Show(const std::string& text) {
  Text* t = label.get();
  if (!t) return;
  t->text = text;
  t->gameObject().SetActive(true);
  // Real time: a notice given in the pause popup must still go away.
  hideAt_ = Time::unscaledTime + kSeconds;
}

bool ScreenNotice::showing() const { return label && label->gameObject().activeSelf(); }

std::string ScreenNotice::text() const { return showing() ? label->text : std::string(); }

void ScreenNotice::Update() {
  if (showing() && Time::unscaledTime >= hideAt_) label->gameObject().SetActive(false);
}

}  // namespace rb
