#pragma once
// The house style of the game's screens, shared by every layout builder: anchors, the palette,
// and the label and button every panel is made of.

#include <string>

#include "platform/Ui.h"

namespace rb::uikit {

// Anchors, as fractions of the parent's rect.
inline constexpr Vector2 kCentre{0.5f, 0.5f};
inline constexpr Vector2 kTop{0.5f, 1.0f};
inline constexpr Vector2 kBottom{0.5f, 0.0f};
inline constexpr Vector2 kLeft{0.0f, 0.5f};
inline constexpr Vector2 kRight{1.0f, 0.5f};
inline constexpr Vector2 kTopLeft{0.0f, 1.0f};
inline constexpr Vector2 kTopRight{1.0f, 1.0f};
inline constexpr Vector2 kBottomLeft{0.0f, 0.0f};
inline constexpr Vector2 kBottomRight{1.0f, 0.0f};

inline const Color kDim{0.0f, 0.0f, 0.0f, 0.65f};
inline const Color kWindow{0.16f, 0.18f, 0.26f, 1.0f};
inline const Color kGreen{0.25f, 0.75f, 0.35f, 1.0f};
inline const Color kOrange{0.95f, 0.6f, 0.15f, 1.0f};
inline const Color kBlue{0.25f, 0.5f, 0.9f, 1.0f};
inline const Color kRed{0.85f, 0.25f, 0.25f, 1.0f};
inline const Color kGrey{0.55f, 0.58f, 0.65f, 1.0f};
inline const Color kGold{1.0f, 0.82f, 0.2f, 1.0f};

// A text that takes no pointer presses.
Text* Label(std::string name, Transform* parent, Vector2 size, std::string text, Vector2 offset = {},
            Vector2 anchor = kCentre, float fontSize = 32.0f, Color color = Color::White(),
            TextAnchor alignment = TextAnchor::MiddleCenter);

// A button: a rounded face in `color` ("Button"), or the picture `sprite` names on it (see the
// renderer's icon atlas), with an optional white label; a font size of 0 picks one for the
// button's height.
Button* MakeButton(std::string name, Transform* parent, Vector2 size, Vector2 offset, Vector2 anchor, std::string label,
                   Color color, std::string sprite = "Button", float fontSize = 0.0f);

}  // namespace rb::uikit
