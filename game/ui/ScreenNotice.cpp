#include "game/ui/ScreenNotice.h"

namespace rb {

void ScreenNotice::Show(const std::string& text) {
  Text* t = label.get();
  if (!t) return;
  t->text = text;
  t->gameObject().SetActive(true);
  if (GameObject* p = panel.get()) p->SetActive(true);
  // Real time: a notice given in the pause popup must still go away.
  hideAt_ = Time::unscaledTime + kSeconds;
}

GameObject* ScreenNotice::shown() const {
  if (GameObject* p = panel.get()) return p;
  return label ? &label->gameObject() : nullptr;
}

bool ScreenNotice::showing() const { return label && label->gameObject().activeInHierarchy(); }

std::string ScreenNotice::text() const { return showing() ? label->text : std::string(); }

void ScreenNotice::Update() {
  if (showing() && Time::unscaledTime >= hideAt_) shown()->SetActive(false);
}

}  // namespace rb
