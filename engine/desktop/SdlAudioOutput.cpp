#include "engine/desktop/SdlAudioOutput.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/Engine.h"

namespace rb {

namespace {

// ALSA tells a machine without a sound card on standard error, a dozen lines each start, before
// SDL can say "no sound device". Its lines go to the log instead, like every other diagnostic.
void AlsaLine(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log::Info(std::string("Sound: ALSA ") + (file ? file : "?") + ":" + std::to_string(line) + " (" +
            (function ? function : "?") + "): " + text + (err ? " (error " + std::to_string(err) + ")" : ""));
}

void RouteAlsaLines() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  // The library SDL plays through, if this system has it; without it there is nothing to route.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&AlsaLine);
  // Kept open: the handler must stay with the library for the whole run.
}

}  // namespace

SdlAudioOutput::SdlAudioOutput() : mixer_(48000) {
  RouteAlsaLines();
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
  // Closing the device ends the callbacks, which must happen before mixer_ is destroyed after this
  // body.
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Update(bool silent) {
  static const std::vector<AudioSource*> none;
  if (device_) mixer_.Sync(silent ? none : AudioSource::All());
}

void SdlAudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  // A stereo float frame is 8 bytes, so a buffer of 8192 bytes asks for 1024 frames.
  out->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace rb
