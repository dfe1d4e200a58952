/*
 * Compresses raw pixel rows to PNG bytes in memory, then puts those bytes on disk. An empty vector
 * is the encoder's one failure signal, and the writer tests it before it opens the target, so a
 * failed encoding leaves an existing file untouched. Failures in opening, writing and closing all
 * meet in one flag that decides the log line and the result.
 */
#include "engine/desktop/PngWriter.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/Engine.h"
#include "platform/RegularFile.h"

namespace rb {

std::vector<std::uint8_t> PngWriter::Encode(const std::uint8_t* pixels, int width, int height, int channels) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Asked once for the size, then written into a buffer of that size.
  png_alloc_size_t size = 0;
  // A row stride of 0 tells libpng the rows are packed: 100 RGBA pixels take 400 bytes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  return out;
}

bool PngWriter::Write(const std::filesystem::path& file, const std::uint8_t* pixels, int width, int height,
                      int channels) {
  const std::vector<std::uint8_t> bytes = Encode(pixels, width, height, channels);
  if (bytes.empty()) {
    Log::Problem("PNG encoding failed for " + file.string());
    return false;
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // Only into a regular file: a FIFO in its place would block the frame for good.
  const int fd = regularfile::Open(file, O_WRONLY | O_CREAT | O_TRUNC);
  bool written = fd >= 0;
  // A write may take only part: of 10000 bytes, if 4096 go first, the next call starts at 4096
  // with 5904 left.
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // Closing can report a delayed write error, so it counts too.
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) {
    Log::Problem("Could not write " + file.string());
    return false;
  }
  return true;
}

}  // namespace rb
