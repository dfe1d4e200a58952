/*
 * Builds UI objects in the current scene and returns the component a caller is most likely to
 * configure next. Everything except a canvas starts in CreateElement, which creates the object
 * under its parent and then places it; images and texts add their graphic to that element.
 * Buttons, input fields and joysticks put their behaviour on a background image and hang further
 * graphics below it.
 */
#include "platform/Ui.h"

namespace rb {

Canvas* UiFactory::CreateCanvas(std::string name, Vector2 referenceResolution, int sortingOrder) {
  GameObject* g = Scene::Current().CreateObject(std::move(name));
  g->AddComponent<RectTransform>();
  Canvas* c = g->AddComponent<Canvas>();
  c->referenceResolution = referenceResolution;
  c->sortingOrder = sortingOrder;
  // Comes last because it derives the scale from the fields set above and writes the resulting
  // size into the RectTransform, which must already exist.
  c->Refresh();
  return c;
}

RectTransform* UiFactory::CreateElement(std::string name, Transform* parent, Vector2 size, Vector2 offset,
                                        Vector2 anchor) {
  GameObject* g = Scene::Current().CreateObject(std::move(name), parent);
  RectTransform* rt = g->AddComponent<RectTransform>();
  // The anchor doubles as the pivot: with anchor (1, 1) and offset (-10, -10), the element's
  // maximum corner lies 10 units inside the parent's.
  rt->Place(anchor, size, offset);
  return rt;
}

Image* UiFactory::CreateImage(std::string name, Transform* parent, Vector2 size, Vector2 offset, Vector2 anchor,
                              std::string sprite, Color color) {
  RectTransform* rt = CreateElement(std::move(name), parent, size, offset, anchor);
  Image* image = rt->gameObject().AddComponent<Image>();
  image->sprite = std::move(sprite);
  image->color = color;
  return image;
}

Text* UiFactory::CreateText(std::string name, Transform* parent, Vector2 size, std::string text, Vector2 offset,
                            Vector2 anchor) {
  RectTransform* rt = CreateElement(std::move(name), parent, size, offset, anchor);
  Text* t = rt->gameObject().AddComponent<Text>();
  t->text = std::move(text);
  t->color = Color::Black();
  return t;
}

Button* UiFactory::CreateButton(std::string name, Transform* parent, Vector2 size, Vector2 offset, Vector2 anchor,
                                std::string label) {
  Image* image = CreateImage(std::move(name), parent, size, offset, anchor);
  Button* b = image->gameObject().AddComponent<Button>();
  b->targetGraphic = image;
  if (!label.empty()) {
    Text* t = CreateText("Text", &image->transform(), {}, std::move(label));
    // Replaces the zero size and the default anchor, so the label's rect follows the button's if
    // that is resized later.
    t->GetComponent<RectTransform>()->Stretch();
  }
  return b;
}

InputField* UiFactory::CreateInputField(std::string name, Transform* parent, Vector2 size, Vector2 offset,
                                        Vector2 anchor, std::string placeholder) {
  Image* image = CreateImage(std::move(name), parent, size, offset, anchor);
  InputField* f = image->gameObject().AddComponent<InputField>();
  f->targetGraphic = image;
  Text* text = CreateText("Text", &image->transform(), {}, {});
  // An inset of 8 takes 16 off each dimension: a 200 by 40 field leaves 184 by 24 for text. The
  // placeholder gets the same inset so both start at the same place.
  text->GetComponent<RectTransform>()->Stretch(8.0f);
  text->alignment = TextAnchor::MiddleLeft;
  Text* hint = CreateText("Placeholder", &image->transform(), {}, std::move(placeholder));
  hint->GetComponent<RectTransform>()->Stretch(8.0f);
  hint->alignment = TextAnchor::MiddleLeft;
  hint->color = Color{0.5f, 0.5f, 0.5f, 1.0f};
  f->textComponent = text;
  f->placeholder = hint;
  return f;
}

Joystick* UiFactory::CreateJoystick(std::string name, Transform* parent, float diameter, Vector2 offset,
                                    Vector2 anchor) {
  Image* base = CreateImage(std::move(name), parent, {diameter, diameter}, offset, anchor, "JoystickBase");
  Image* knob =
      CreateImage("Handle", &base->transform(), {diameter / 3.0f, diameter / 3.0f}, {}, {0.5f, 0.5f}, "JoystickHandle");
  // Keeps the knob out of hit tests, so a press on it goes to the graphic beneath.
  knob->raycastTarget = false;
  Joystick* j = base->gameObject().AddComponent<Joystick>();
  j->handle = knob->GetComponent<RectTransform>();
  return j;
}

}  // namespace rb
