/*
 * Creates labels and buttons through UiFactory, then overwrites their look with the shared style,
 * so layout builders need to adjust only the exceptions.
 */
#include "content/UiKit.h"

#include <utility>

namespace rb::uikit {

Text* Label(std::string name, Transform* parent, Vector2 size, std::string text, Vector2 offset, Vector2 anchor,
            float fontSize, Color color, TextAnchor alignment) {
  Text* t = UiFactory::CreateText(std::move(name), parent, size, std::move(text), offset, anchor);
  t->fontSize = fontSize;
  t->color = color;
  t->alignment = alignment;
  // Lets a press on the words reach the button beneath them.
  t->raycastTarget = false;
  return t;
}

Button* MakeButton(std::string name, Transform* parent, Vector2 size, Vector2 offset, Vector2 anchor, std::string label,
                   Color color, std::string sprite, float fontSize) {
  Button* b = UiFactory::CreateButton(std::move(name), parent, size, offset, anchor, std::move(label));
  if (auto* image = b->GetComponent<Image>()) {
    image->color = color;
    image->sprite = std::move(sprite);
  }
  if (Transform* text = b->transform().Find("Text")) {
    if (auto* t = text->gameObject().GetComponent<Text>()) {
      t->color = Color::White();
      // A positive size wins; otherwise the height decides: a button 110 high gets 36, one 80 high
      // gets 26.
      t->fontSize = fontSize > 0.0f ? fontSize : (size.y >= 90.0f ? 36.0f : 26.0f);
      t->raycastTarget = false;
    }
  }
  return b;
}

}  // namespace rb::uikit
