// The sound device: an SDL audio device playing the AudioMixer's mix of every playing audio
// source. Without a device (none here, or it fails to open) the game runs silent, exactly as
// headless, after one log line.
//
// Ownership: owns SDL's audio subsystem and the device; the mixer lives as long as this.
#pragma once

#include <SDL.h>

#include "engine/desktop/AudioMixer.h"

namespace rb {

class SdlAudioOutput {
 public:
  SdlAudioOutput();
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  bool open() const { return device_ != 0; }
  // Once per frame, after the runtime advanced the sources' clocks. `silent`: nothing plays
  // (the game is held under an advert); the sources take up again where their clocks stand.
  void Update(bool silent = false);
  AudioMixer& mixer() { return mixer_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  AudioMixer mixer_;
};

}  // namespace rb
