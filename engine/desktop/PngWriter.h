// PNG files from 8-bit RGB or RGBA rows, top row first, written by libpng.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace rb {

struct PngWriter {
  // The PNG file's bytes; `channels` is 3 (RGB) or 4 (RGBA). Empty on bad arguments.
  static std::vector<std::uint8_t> Encode(const std::uint8_t* pixels, int width, int height, int channels);
  // Encodes and writes the file (its folder is created); false, after a log line, on failure.
  static bool Write(const std::filesystem::path& file, const std::uint8_t* pixels, int width, int height, int channels);
};

}  // namespace rb
