// The UI's pictures, painted by our own code into one RGBA texture: every sprite name the game's
// layout uses for an icon (settings, sound on and off, privacy, star, shirt, hair, video, play,
// health, damage, earning, arrow, pause, replay, close, coin, joystick handle, and the
// pose fight's weapons: knife, bat, axe, hammer, sword, spear).
//
// A picture comes in one of two looks, by its name:
//  - a button face ("Pause", "SoundOn", ...): a rounded panel in the image's colour with the
//    picture in white on it, centred (or at the left end of a wide button, leaving its label
//    room);
//  - a bare picture ("Coin", "ArrowDown", or any face name followed by "Icon", e.g.
//    "StarIcon"): the picture alone, tinted by the image's colour.
// Names are matched without regard to case. Pictures are white (the coin and the handle carry
// their own shading in grey), so the tint gives them their colour.
//
// Ownership: a value; the renderer uploads pixels() once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rb {

class IconAtlas {
 public:
  static constexpr int kCell = 128;  // pixels of one picture's square
  static constexpr int kColumns = 8;
  static constexpr int kRows = 3;
  static constexpr int kWidth = kCell * kColumns;
  static constexpr int kHeight = kCell * kRows;

  enum class Look { Face, Picture };
  struct Icon {
    int index = 0;  // cell
    Look look = Look::Face;
    // The cell's rect in texture coordinates (v grows downward, row 0 at the top).
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  };

  IconAtlas();

  // The picture a sprite name stands for, if any.
  static std::optional<Icon> Find(std::string_view sprite);
  // Every name Find knows as a face (the bare-picture names are these plus "Icon", and the
  // picture-only ones).
  static std::vector<std::string_view> Names();

  // RGBA rows, top row first, kWidth x kHeight, straight (not premultiplied) alpha.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // The alpha of a cell's pixel (cell coordinates, y downward): what tests look at.
  float AlphaAt(int index, int x, int y) const;

  // The next smaller mipmap level of RGBA rows: 2x2 blocks averaged, colours by their alpha.
  // Made here because a software GL makes mipmaps far slower than this does.
  static std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& rgba, int width, int height);
  // Levels below a cell of this many pixels only blur pictures into each other.
  static constexpr int kMipLevels = 5;

 private:
  void PaintCell(std::size_t index, float inner, float px);

  std::vector<std::uint8_t> pixels_;
};

}  // namespace rb
