/*
 * Checks PNG output by decoding it again and comparing bytes, using zlib directly for the CRCs and
 * inflation. Decode walks the chunks, gathers the compressed image data, inflates it once IEND is
 * seen, then reverses the row filters into Decoded. The tests feed it both the encoder's in-memory
 * result and a file read back from disk, and also cover refused arguments and paths that cannot be
 * written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/desktop/PngWriter.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// PNG integers are big-endian. Each byte is widened before shifting because a plain byte promotes
// to signed int, where 0x89 << 24 does not fit. The caller must make sure that four bytes exist
// from `at`.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Picks whichever of left, up and upper-left lies nearest to a + b - c, with ties going to a, then
// b. For a=10, b=20, c=12 the estimate is 18, the distances are 8, 2 and 6, and b wins.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// A PNG reader for 8-bit RGB/RGBA files: checks the signature and every chunk's CRC, inflates
// the image data and undoes all five row filters.
struct Decoded {
  int width = 0, height = 0, channels = 0;
  std::vector<std::uint8_t> pixels;
};
::testing::AssertionResult Decode(const std::vector<std::uint8_t>& png, Decoded& out) {
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin()))
    return ::testing::AssertionFailure() << "bad signature";
  std::vector<std::uint8_t> idat;
  bool ended = false;
  // The 12 bytes are a chunk's length, type and CRC, the smallest a chunk can be. Anything after
  // IEND is ignored.
  for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
    const std::uint32_t len = Read32(png, at);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (at + 12 + len > png.size()) return ::testing::AssertionFailure() << type << " runs past the end";
    // The CRC covers the type and the data but not the length field, hence the start at +4 and len
    // + 4 bytes.
    const uLong crc = crc32(0L, png.data() + at + 4, len + 4);
    if (crc != Read32(png, at + 8 + len)) return ::testing::AssertionFailure() << "bad CRC in " << type;
    const std::uint8_t* data = png.data() + at + 8;
    if (type == "IHDR") {
      out.width = static_cast<int>(Read32(png, at + 8));
      out.height = static_cast<int>(Read32(png, at + 12));
      if (data[8] != 8) return ::testing::AssertionFailure() << "bit depth " << int{data[8]};
      out.channels = data[9] == 6 ? 4 : data[9] == 2 ? 3 : 0;
      if (!out.channels || data[12] != 0) return ::testing::AssertionFailure() << "unexpected colour type or interlace";
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      idat.insert(idat.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  if (!ended) return ::testing::AssertionFailure() << "no IEND";
  const std::size_t stride = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.channels);
  // Every row carries a leading filter byte: a 7x5 RGB image has a stride of 21 and inflates to 22
  // * 5 = 110 bytes.
  std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(out.height));
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK || rawSize != raw.size())
    return ::testing::AssertionFailure() << "image data does not inflate to the image's size";
  out.pixels.assign(stride * static_cast<std::size_t>(out.height), 0);
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t filter = raw[static_cast<std::size_t>(y) * (stride + 1)];
    const std::uint8_t* in = &raw[static_cast<std::size_t>(y) * (stride + 1) + 1];
    std::uint8_t* row = &out.pixels[static_cast<std::size_t>(y) * stride];
    const std::uint8_t* up = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // Neighbours come from the already restored output, so rows and bytes must be handled in
      // order. Those outside the image count as 0.
      const int a = i >= static_cast<std::size_t>(out.channels) ? row[i - static_cast<std::size_t>(out.channels)] : 0;
      const int b = up ? up[i] : 0;
      const int c =
          up && i >= static_cast<std::size_t>(out.channels) ? up[i - static_cast<std::size_t>(out.channels)] : 0;
      int predictor = 0;
      switch (filter) {
        case 0:
          predictor = 0;
          break;
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          predictor = (a + b) / 2;
          break;
        case 4:
          predictor = Paeth(a, b, c);
          break;
        default:
          return ::testing::AssertionFailure() << "filter " << int{filter};
      }
      // The sum wraps modulo 256, as the filters require: 200 + 100 is stored as 44.
      row[i] = static_cast<std::uint8_t>(in[i] + predictor);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PngWriterTest, EncodedImagesDecodeToTheSamePixels) {
  struct Case {
    int width, height, channels;
  } cases[] = {{1, 1, 3}, {7, 5, 3}, {64, 33, 4}, {300, 2, 4}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width * c.height * c.channels));
    // The i / 7 term shifts the pattern every seven bytes; byte 7 is (259 + 1) & 0xFF = 4.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
    Decoded d;
    ASSERT_TRUE(Decode(PngWriter::Encode(pixels.data(), c.width, c.height, c.channels), d))
        << c.width << "x" << c.height << "x" << c.channels;
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.pixels, pixels) << c.width << "x" << c.height << "x" << c.channels;
  }
}

TEST(PngWriterTest, BadArgumentsGiveNothingAndWriteMakesTheFolder) {
  const std::uint8_t px[4] = {1, 2, 3, 4};
  EXPECT_TRUE(PngWriter::Encode(px, 0, 1, 3).empty());
  EXPECT_TRUE(PngWriter::Encode(px, 1, 1, 2).empty());
  EXPECT_TRUE(PngWriter::Encode(nullptr, 1, 1, 3).empty());

  test::TempDir dir;
  const auto file = dir.path() / "deep" / "er" / "one.png";
  ASSERT_TRUE(PngWriter::Write(file, px, 1, 1, 4));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Decoded d;
  ASSERT_TRUE(Decode(bytes, d));
  EXPECT_EQ(d.pixels, std::vector<std::uint8_t>(px, px + 4));
  test::LogCapture log;
  // The parent here is a regular file, so no folder can be made, and the failure must also reach
  // the error log.
  EXPECT_FALSE(PngWriter::Write(file / "below-a-file.png", px, 1, 1, 4));
  EXPECT_FALSE(log.errors.empty());
  // A FIFO where the screenshot goes is refused at once, never waited on for a reader.
  const auto fifo = dir.path() / "fifo.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(PngWriter::Write(fifo, px, 1, 1, 4));
}

}  // namespace
}  // namespace rb
