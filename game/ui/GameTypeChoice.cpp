#include "game/ui/GameTypeChoice.h"

#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"

namespace rb {

GameType GameTypeChoice::Next(GameType type) {
  switch (type) {
    case GameType::all:
      return GameType::ragdoll;
    case GameType::ragdoll:
      return GameType::angle;
    case GameType::angle:
      return GameType::ninja;
    case GameType::ninja:
      return GameType::all;
  }
  return GameType::all;
}

std::string_view GameTypeChoice::Label(GameType type) {
  switch (type) {
    case GameType::all:
      return "MIXED";
    case GameType::ragdoll:
      return "FISTS";
    case GameType::angle:
      return "POSE";
    case GameType::ninja:
      return "NINJA";
  }
  return "MIXED";
}

std::optional<GameType> GameTypeChoice::Stored() {
  Store* store = Store::TryGet();
  const int value = store ? store->GetInt(SharedPref::GameTypeChoice, -1) : -1;
  if (value < static_cast<int>(GameType::all) || value > static_cast<int>(GameType::ninja)) return std::nullopt;
  return static_cast<GameType>(value);
}

void GameTypeChoice::Start() {
  // The mode in play; a stored choice this build plays as another mode still reads as chosen,
  // unless the command line overrode it.
  const GameType playing = GameManager::Instance()->gameType;
  const std::optional<GameType> stored = Stored();
  shown_ = stored && GameManager::PlayableGameType(*stored) == playing ? *stored : playing;
  if (button) button->onClick.AddListener([this] { Choose(); });
  Refresh();
}

void GameTypeChoice::Choose() {
  shown_ = Next(shown_);
  Store::Get().SetInt(SharedPref::GameTypeChoice, static_cast<int>(shown_));
  GameManager* gm = GameManager::Instance();
  gm->gameType = GameManager::PlayableGameType(shown_);
  Refresh();
  UiHandler::Instance()->BtnSound();
  // The drawer shows only between fights; the level on screen becomes one of the new mode. It is
  // built as at start: no fight has ended, so this build must not ask for the store review.
  if (!GameManager::startGame) gm->SetLevel(true);
}

void GameTypeChoice::Refresh() {
  if (Text* text = label.get()) text->text = std::string(Label(shown_));
}

}  // namespace rb
