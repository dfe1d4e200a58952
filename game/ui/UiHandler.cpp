#include "game/ui/UiHandler.h"

namespace rb {

void UiHandler::SetAudioBtn(bool isOn) { audioButtonOn = isOn; }

}  // namespace rb
