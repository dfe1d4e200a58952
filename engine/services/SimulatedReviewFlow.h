// A store-review flow for a platform without one. Requests and launches complete after the
// configured latency on the engine clock (Time::unscaledTime), in Update(), with the outcome
// the settings choose. A token comes from a successful request and launches once.
//
// The runtime installs it (StoreReview::Install) and calls Update() once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/services/Settings.h"
#include "platform/Review.h"

namespace rb {

class SimulatedReviewFlow final : public StoreReview {
 public:
  explicit SimulatedReviewFlow(ReviewSimulationSettings settings);

  std::shared_ptr<ReviewRequest> RequestReviewFlow() override;
  std::shared_ptr<ReviewLaunch> LaunchReviewFlow(const ReviewInfo& info) override;

  // Completes the operations that are due. Main loop, once per frame.
  void Update();

  ReviewSimulationSettings settings;  // applies to operations started afterwards

  int promptsShown() const { return promptsShown_; }
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    double due;
    std::shared_ptr<ReviewOperation> operation;
    std::string error;
    std::string token;  // for a request: the token it hands out on success
    bool isLaunch;
  };

  std::vector<Pending> pending_;
  std::set<std::string> unusedTokens_;
  std::uint64_t nextToken_ = 1;
  int promptsShown_ = 0;
};

}  // namespace rb
