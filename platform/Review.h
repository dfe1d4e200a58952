// The store-review flow and the link opener.
//
// Store review, both steps asynchronous and completed on the main loop:
//   ReviewManager manager;
//   auto request = manager.RequestReviewFlow();
//   co_await WaitFor(request);
//   if (!request->isSuccessful()) co_return;
//   auto launch = manager.LaunchReviewFlow(*request->reviewInfo);
//   co_await WaitFor(launch);
// The platform decides whether a prompt really appears; the game is not told.
//
// Links: UrlOpener::Get().OpenURL(url) hands an http://, https:// or file:// address to the
// desktop's opener and returns at once; any other address is refused with an error line.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Sequence.h"
#include "platform/Service.h"

namespace rb {

// Hands a successful request to the launch; one token launches once.
struct ReviewInfo {
  std::string token;
};

class ReviewOperation : public AsyncOperation {
 public:
  bool isDone() const override { return done; }
  bool isSuccessful() const { return done && error.empty(); }

  // Written by the flow, once, when the operation completes.
  bool done = false;
  std::string error;  // empty on success; otherwise what went wrong, in plain English
};

class ReviewRequest final : public ReviewOperation {
 public:
  std::optional<ReviewInfo> reviewInfo;  // set on success
};

class ReviewLaunch final : public ReviewOperation {};

class StoreReview : public Service<StoreReview> {
 public:
  virtual ~StoreReview() = default;
  virtual std::shared_ptr<ReviewRequest> RequestReviewFlow() = 0;
  virtual std::shared_ptr<ReviewLaunch> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

// The game's handle on the store-review flow, made anew for each review request. Without an
// installed flow every operation completes at once with an error.
class ReviewManager {
 public:
  std::shared_ptr<ReviewRequest> RequestReviewFlow() const {
    if (StoreReview* flow = StoreReview::TryGet()) return flow->RequestReviewFlow();
    return Unavailable<ReviewRequest>();
  }
  std::shared_ptr<ReviewLaunch> LaunchReviewFlow(const ReviewInfo& info) const {
    if (StoreReview* flow = StoreReview::TryGet()) return flow->LaunchReviewFlow(info);
    return Unavailable<ReviewLaunch>();
  }

 private:
  template <class Op>
  static std::shared_ptr<Op> Unavailable() {
    auto op = std::make_shared<Op>();
    op->done = true;
    op->error = "No store-review service is available on this platform.";
    return op;
  }
};

class UrlOpener : public Service<UrlOpener> {
 public:
  virtual ~UrlOpener() = default;
  // Starts opening `url` without waiting for it. Returns false, with an error line, for an
  // address it refuses or an opener that cannot be started.
  virtual bool OpenURL(std::string_view url) = 0;
};

}  // namespace rb
