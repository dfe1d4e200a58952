// The full-screen advert of the ads SDK, as a phone shows one: drawn by our UI above every
// canvas while the SDK has an advert on screen, with its kind, a countdown, for a rewarded
// advert the reward it pays at its end, and a close button once the advert may be closed
// (closing a rewarded one before its end forfeits the reward). Its backdrop takes every press
// and the keyboard's focus, and while it shows the frame loop holds the game beneath
// (FrameLoop::holdGame): no game time passes, nothing moves, no sequence runs.
//
// The window makes one; a headless run has none, so the autoplay bot and the tests close
// adverts through the SDK and a seeded run does not wait on a screen.
//
//   AdvertScreen screen(loop);   // builds its hidden canvas in the loop's scene
//   // every frame, at the end of the services: screen.Refresh();
//
// Ownership: the screen owns its canvas object (dontDestroyOnLoad) and removes it when it goes;
// the loop must outlive it.
#pragma once

#include <string>

#include "platform/Ads.h"
#include "platform/Ui.h"

namespace rb {

class FrameLoop;

class AdvertScreen {
 public:
  // Above every canvas the game makes.
  static constexpr int kSortingOrder = 1 << 20;
  static constexpr const char* kCanvasName = "AdvertScreen";
  static constexpr const char* kCloseButtonName = "AdvertClose";

  // What the screen says about an advert.
  struct Texts {
    std::string title;      // "REWARDED ADVERT" or "ADVERT"
    std::string countdown;  // the seconds left, or that it is over
    std::string reward;     // rewarded adverts only: what the reward pays
    std::string warning;    // a rewarded advert that may be closed before its end
    float progress = 0.0f;  // 0..1 of the video played
    bool closeButton = false;
  };
  static Texts Describe(const ShownAdvert& advert);

  // Builds the screen in the loop's scene and makes the loop hold the game while an advert is
  // on screen.
  explicit AdvertScreen(FrameLoop& loop);
  ~AdvertScreen();
  AdvertScreen(const AdvertScreen&) = delete;
  AdvertScreen& operator=(const AdvertScreen&) = delete;

  // Follows the SDK's advert: shows, fills in or hides the screen.
  void Refresh();
  bool shown() const;

  GameObject* root() const { return root_.get(); }
  Text* title() const { return title_.get(); }
  Text* countdown() const { return countdown_.get(); }
  Text* reward() const { return reward_.get(); }
  Text* warning() const { return warning_.get(); }
  Image* progressBar() const { return progress_.get(); }
  Button* closeButton() const { return close_.get(); }

 private:
  bool AdvertOnScreen();

  FrameLoop& loop_;
  Ref<GameObject> canvas_;
  Ref<GameObject> root_;
  Ref<Text> title_, countdown_, reward_, warning_;
  Ref<Image> progress_;
  Ref<Button> close_;
  ShownAdvert advert_;  // kept, so that asking every frame reuses its texts' room
  ShownAdvert probe_;
};

}  // namespace rb
