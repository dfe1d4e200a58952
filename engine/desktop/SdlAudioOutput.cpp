#include "engine/desktop/SdlAudioOutput.h"

#include <string>

#include "platform/Engine.h"

namespace rb {

SdlAudioOutput::SdlAudioOutput() : mixer_(48000) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("No sound: ") + SDL_GetError());
    return;
  }
  subsystem_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // about 21 ms: short enough for hits to land with their contacts
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    Log::Info(std::string("No sound device: ") + SDL_GetError());
    return;
  }
  mixer_.SetRate(have.freq);
  SDL_PauseAudioDevice(device_, 0);
  Log::Info("Sound: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + ", " +
            std::to_string(have.freq) + " Hz");
}

SdlAudioOutput::~SdlAudioOutput() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Update(bool silent) {
  static const std::vector<AudioSource*> none;
  if (device_) mixer_.Sync(silent ? none : AudioSource::All());
}

void SdlAudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  out->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace rb
