// ragbrawl_icon FILE [SIZE]: writes the game's icon as a PNG (run by the build).
#include <cstdio>
#include <cstdlib>

#include "engine/desktop/IconPainter.h"
#include "engine/desktop/PngWriter.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ragbrawl_icon FILE [SIZE]\n");
    return 2;
  }
  const int size = argc > 2 ? std::atoi(argv[2]) : 256;
  if (size < 16 || size > 4096) {
    std::fprintf(stderr, "ragbrawl_icon: size must be 16 to 4096\n");
    return 2;
  }
  const auto pixels = rb::IconPainter::Paint(size);
  return rb::PngWriter::Write(argv[1], pixels.data(), size, size, 4) ? 0 : 1;
}
