// Types its texts onto a label one character at a time, once, when first started; the last
// text stays on the label.
#pragma once

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Sequence.h"
#include "platform/Ui.h"

namespace rb {

class LoadingTextChanger : public Component {
 public:
  std::vector<std::string> texts;
  Ref<Text> t;
  float wait = 0.05f;  // seconds per character

  void Start() override;

 private:
  Sequence TypeTexts();
};

}  // namespace rb
