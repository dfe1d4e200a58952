/*
 * Connects the object's Button to a flip of the global render quality. RenderSettings::quality is
 * the state that Start and Toggle may change, and ShowLabel reads it, so it runs after them.
 */
#include "game/ui/QualityButton.h"

#include "platform/Store.h"
#include "platform/Ui.h"

namespace rb {

void QualityButton::Awake() {
  if (auto* button = GetComponent<Button>()) button->onClick.AddListener([this] { Toggle(); });
}

void QualityButton::Start() {
  // A window's renderer has set the quality by now; without one the stored choice shows.
  if (!RenderSettings::drawing) {
    if (Store* store = Store::TryGet()) {
      // The default -1 matches neither quality, so an absent or unknown entry leaves the current
      // one in place.
      const int stored = store->GetInt(RenderSettings::kStoreKey, -1);
      if (stored == static_cast<int>(RenderQuality::Fast) || stored == static_cast<int>(RenderQuality::Fine))
        RenderSettings::quality = static_cast<RenderQuality>(stored);
    }
  }
  ShowLabel();
}

void QualityButton::Toggle() {
  RenderSettings::quality = RenderSettings::quality == RenderQuality::Fine ? RenderQuality::Fast : RenderQuality::Fine;
  if (Store* store = Store::TryGet()) store->SetInt(RenderSettings::kStoreKey, static_cast<int>(RenderSettings::quality));
  ShowLabel();
}

void QualityButton::ShowLabel() {
  Text* label = gameObject().GetComponentInChildren<Text>();
  if (label) label->text = RenderSettings::quality == RenderQuality::Fine ? kFineLabel : kFastLabel;
}

}  // namespace rb
