// Opens the game's page in the app store (both rate buttons), counting each opening.
#pragma once

#include "game/core/Singleton.h"

namespace rb {

class AppstoreHandler : public Singleton<AppstoreHandler> {
 public:
  void OpenAppInStore();
};

}  // namespace rb
