// Keeps the synthesized sounds in one file of the data folder, so that a start does not make
// them again: the file is keyed by the synthesizer that made it (a build with other sound code
// writes it anew) and every clip's samples carry a hash of their bytes, checked when they are
// read. A clip is read on its first use only (a headless run reads none); a clip whose bytes
// fail the check is synthesized instead.
//
// File layout (native byte order; the file never leaves the machine): the magic "RBSOUND1",
// the key, the sample rate and the clip count, one entry per clip (sound, sample count, byte
// offset, FNV-1a hash of the bytes), then the samples.
//
// Ownership: clips are shared values; each keeps what it needs to read itself later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "game/audio/SoundsNames.h"
#include "platform/Audio.h"

namespace rb {

class SoundCache {
 public:
  using Synth = std::function<std::vector<float>(SoundsNames::Sound)>;

  SoundCache(std::filesystem::path file, std::uint64_t key, int sampleRate, Synth synth);

  // The clips of `sounds`, in that order, named after them. From the file when it holds this
  // key and exactly these sounds (read on first use); otherwise synthesized now and the file
  // written anew (a folder that cannot be written only costs the next start the same work).
  std::vector<std::shared_ptr<const AudioClip>> Clips(const std::vector<SoundsNames::Sound>& sounds);

  // Whether the last Clips() found the file usable, or had to synthesize everything.
  bool lastFromFile() const { return lastFromFile_; }

  static std::uint64_t Hash(const void* data, std::size_t bytes);

 private:
  struct Entry {
    std::uint32_t sound = 0;
    std::uint32_t unused = 0;
    std::uint64_t samples = 0;
    std::uint64_t offset = 0;
    std::uint64_t hash = 0;
  };
  bool ReadIndex(const std::vector<SoundsNames::Sound>& sounds, std::vector<Entry>& entries) const;
  void Write(const std::vector<SoundsNames::Sound>& sounds, const std::vector<std::vector<float>>& samples) const;

  std::filesystem::path file_;
  std::uint64_t key_;
  int rate_;
  Synth synth_;
  bool lastFromFile_ = false;
};

}  // namespace rb
