// A short line of text over everything, shown for a few seconds of real time: the answer to a
// press that did nothing visible (no browser to open a page, too few coins for an upgrade).
//
// Ownership: on its own object under the canvas; `label` is its text, `panel` what carries it. The UI handler reaches
// it through UiHandler::notice.
#pragma once

#include <string>

#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class ScreenNotice : public Component {
 public:
  static constexpr float kSeconds = 2.5f;
  Ref<Text> label;
  // What is shown and hidden with the text (its backing); the label's own object when unset.
  Ref<GameObject> panel;

  // Replaces whatever it was showing and starts the time again.
  void Show(const std::string& text);
  bool showing() const;
  std::string text() const;

  void Update() override;

 private:
  GameObject* shown() const;
  double hideAt_ = 0.0;
};

}  // namespace rb
