/*
 * Each operation is queued with its outcome already decided, and Update() later publishes that
 * outcome through the object the caller shares.
 */
#include "engine/services/SimulatedReviewFlow.h"

#include "platform/Engine.h"

namespace rb {

SimulatedReviewFlow::SimulatedReviewFlow(ReviewSimulationSettings simulation) : settings(std::move(simulation)) {}

std::shared_ptr<ReviewRequest> SimulatedReviewFlow::RequestReviewFlow() {
  auto request = std::make_shared<ReviewRequest>();
  Pending p{Time::unscaledTime + settings.latencySeconds, request, {}, {}, false};
  if (settings.outcome == "requestFails")
    p.error = "The store-review service is not available.";
  else
    p.token = "review-info-" + std::to_string(nextToken_++);
  pending_.push_back(std::move(p));
  return request;
}

// The token is spent at the call, even when the outcome is "launchFails", so another try needs a
// new request.
std::shared_ptr<ReviewLaunch> SimulatedReviewFlow::LaunchReviewFlow(const ReviewInfo& info) {
  auto launch = std::make_shared<ReviewLaunch>();
  Pending p{Time::unscaledTime + settings.latencySeconds, launch, {}, {}, true};
  // A token is spent by its launch, so that one request cannot prompt twice.
  if (unusedTokens_.erase(info.token) == 0)
    p.error = "The review token is unknown or was used already.";
  else if (settings.outcome == "launchFails")
    p.error = "The review flow could not be launched.";
  pending_.push_back(std::move(p));
  return launch;
}

void SimulatedReviewFlow::Update() {
  const double now = Time::unscaledTime;
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Started at 10.0 with a latency of 2.0, an operation completes in the first Update() at 12.0
    // or later; zero latency still waits for an Update().
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Pending& p : due) {
    p.operation->error = p.error;
    if (!p.isLaunch && p.error.empty()) {
      // Only now can the token be launched; before this, a launch would fail as unknown.
      unusedTokens_.insert(p.token);
      static_cast<ReviewRequest&>(*p.operation).reviewInfo = ReviewInfo{p.token};
    }
    if (p.isLaunch && p.error.empty()) {
      ++promptsShown_;
      Log::Info("Store review: the review prompt is shown.");
    }
    // Set last, so that the error and review info are in place once done reads true.
    p.operation->done = true;
  }
}

}  // namespace rb
