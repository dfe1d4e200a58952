/*
 * Keeps synthesised sounds in one file so that a later start can read them instead of making them
 * again. Clips is the way in: if ReadIndex accepts the file, it returns clips with loaders that
 * fetch their own samples from it; otherwise it runs the synth for the whole list, has Write store
 * the result and returns clips that hold the samples in memory. The file holds a header, one entry
 * per sound and then the samples back to back. A file that cannot be written costs a log line, not
 * the sounds.
 */
#include "content/SoundCache.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "platform/Engine.h"
#include "platform/RegularFile.h"

namespace rb {

namespace {

constexpr char kMagic[8] = {'R', 'B', 'S', 'O', 'U', 'N', 'D', '1'};

// Written and read as raw bytes, so the order and width of these fields are the file format: 8 + 8
// + 4 + 4 = 24 bytes without padding. A change here needs a new kMagic, or old files would be
// misread.
struct Header {
  char magic[8];
  std::uint64_t key;
  std::uint32_t rate;
  std::uint32_t count;
};

// Closes the file when it goes out of scope.
struct File {
  // May be null after a failed open; users test it before reading or writing.
  std::FILE* f;
  explicit File(std::FILE* file) : f(file) {}
  ~File() {
    if (f) std::fclose(f);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
};

}  // namespace

// Mixes in one byte at a time, xor before multiply, so the order of the bytes counts. With zero
// bytes the pointer is never read and the starting value comes back.
std::uint64_t SoundCache::Hash(const void* data, std::size_t bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

SoundCache::SoundCache(std::filesystem::path file, std::uint64_t key, int sampleRate, Synth synth)
    : file_(std::move(file)), key_(key), rate_(sampleRate), synth_(std::move(synth)) {}

// Checks the header and the entry table without reading samples; damage to those shows up later,
// in the loader's hash check. On false, entries may be partly filled and must not be used.
bool SoundCache::ReadIndex(const std::vector<SoundsNames::Sound>& sounds, std::vector<Entry>& entries) const {
  File in(regularfile::OpenStream(file_, O_RDONLY, "rb"));
  if (!in.f) return false;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file_, ec);
  if (ec) return false;
  Header h{};
  if (std::fread(&h, sizeof h, 1, in.f) != 1 || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return false;
  // Another key, sample rate or number of sounds makes the whole file unusable, and Clips then
  // builds it anew.
  if (h.key != key_ || h.rate != static_cast<std::uint32_t>(rate_) || h.count != sounds.size()) return false;
  entries.resize(sounds.size());
  if (!entries.empty() && std::fread(entries.data(), sizeof(Entry), entries.size(), in.f) != entries.size())
    return false;
  // Entries must come in the caller's order, since Clips pairs them with sounds by position. In
  // the bounds test the sample count is limited first, which keeps the multiplication from
  // overflowing and the subtraction from going below zero: in a file of 1000 bytes, 100 samples
  // take 400, so their offset may be 600 at most.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.sound != static_cast<std::uint32_t>(sounds[i])) return false;
    // Every clip's bytes lie inside the file.
    if (e.samples > size / sizeof(float) || e.offset > size - e.samples * sizeof(float)) return false;
  }
  return true;
}

// Expects samples[i] to belong to sounds[i], with both lists equally long.
void SoundCache::Write(const std::vector<SoundsNames::Sound>& sounds,
                       const std::vector<std::vector<float>>& samples) const {
  // The data folder is the player's own: what is made in it is theirs alone (0700, 0600).
  using std::filesystem::perms;
  std::error_code ec;
  // The permissions are set just when the folder is created here; an existing folder keeps its
  // own.
  if (!std::filesystem::exists(file_.parent_path(), ec) && std::filesystem::create_directories(file_.parent_path(), ec))
    std::filesystem::permissions(file_.parent_path(), perms::owner_all, ec);
  // Written aside and renamed over the old one, so no reader ever sees half a file.
  const std::filesystem::path temp = file_.string() + ".part";
  bool ok = false;
  {
    // The inner block closes the file before it is renamed. The permissions are narrowed before
    // the first byte is written.
    File out(regularfile::OpenStream(temp, O_WRONLY | O_CREAT | O_TRUNC, "wb"));
    if (out.f) std::filesystem::permissions(temp, perms::owner_read | perms::owner_write, ec);
    if (out.f) {
      Header h{};
      std::memcpy(h.magic, kMagic, sizeof kMagic);
      h.key = key_;
      h.rate = static_cast<std::uint32_t>(rate_);
      h.count = static_cast<std::uint32_t>(sounds.size());
      std::vector<Entry> entries(sounds.size());
      // The first clip starts right after the table, and each next one where the last ended: 100
      // samples move the offset on by 400 bytes.
      std::uint64_t offset = sizeof(Header) + sizeof(Entry) * entries.size();
      for (std::size_t i = 0; i < sounds.size(); ++i) {
        const std::size_t bytes = samples[i].size() * sizeof(float);
        entries[i] = {static_cast<std::uint32_t>(sounds[i]), 0, samples[i].size(), offset,
                      Hash(samples[i].data(), bytes)};
        offset += bytes;
      }
      ok = std::fwrite(&h, sizeof h, 1, out.f) == 1 &&
           (entries.empty() || std::fwrite(entries.data(), sizeof(Entry), entries.size(), out.f) == entries.size());
      for (const auto& s : samples)
        ok = ok && (s.empty() || std::fwrite(s.data(), sizeof(float), s.size(), out.f) == s.size());
      // The flush stands first so that it runs even after a failed write; it brings out errors
      // that buffering has held back until now.
      ok = std::fflush(out.f) == 0 && ok;
    }
  }
  if (ok) std::filesystem::rename(temp, file_, ec);
  // Either failure drops the partial file. A previous sound file stays in place, as nothing but a
  // successful rename replaces it.
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    Log::Info("The sounds could not be kept in " + file_.string() + "; the next start makes them again");
  }
}

std::vector<std::shared_ptr<const AudioClip>> SoundCache::Clips(const std::vector<SoundsNames::Sound>& sounds) {
  std::vector<std::shared_ptr<const AudioClip>> clips;
  clips.reserve(sounds.size());
  std::vector<Entry> entries;
  lastFromFile_ = ReadIndex(sounds, entries);
  if (lastFromFile_) {
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      const Entry e = entries[i];
      const SoundsNames::Sound sound = sounds[i];
      // Captures copies of the path, the entry and the synth instead of this, so the loader still
      // works after the SoundCache is gone.
      auto load = [file = file_, e, sound, synth = synth_]() -> std::vector<float> {
        std::vector<float> samples(static_cast<std::size_t>(e.samples));
        File in(regularfile::OpenStream(file, O_RDONLY, "rb"));
        const bool read =
            in.f && std::fseek(in.f, static_cast<long>(e.offset), SEEK_SET) == 0 &&
            (samples.empty() || std::fread(samples.data(), sizeof(float), samples.size(), in.f) == samples.size());
        // A failed open, a short read and a wrong hash all end in the same fallback below: the
        // sound is synthesised on the spot.
        if (read && Hash(samples.data(), samples.size() * sizeof(float)) == e.hash) return samples;
        Log::Error("The kept sound " + std::string(SoundsNames::NameOf(sound)) + " in " + file.string() +
                   " is damaged; making it again");
        // The next start finds no file and writes a sound one.
        std::error_code ec;
        // Loaders of other clips that run after this can no longer open the file, so they
        // synthesise their sounds as well.
        std::filesystem::remove(file, ec);
        return synth(sound);
      };
      clips.push_back(std::make_shared<const AudioClip>(std::string(SoundsNames::NameOf(sound)), rate_,
                                                        static_cast<std::size_t>(e.samples), std::move(load)));
    }
    return clips;
  }
  std::vector<std::vector<float>> samples;
  samples.reserve(sounds.size());
  for (SoundsNames::Sound sound : sounds) samples.push_back(synth_(sound));
  // Must come before the loop below, which moves the samples into the clips and leaves nothing to
  // write.
  Write(sounds, samples);
  for (std::size_t i = 0; i < sounds.size(); ++i)
    clips.push_back(
        std::make_shared<const AudioClip>(std::string(SoundsNames::NameOf(sounds[i])), rate_, std::move(samples[i])));
  return clips;
}

}  // namespace rb
