// The HTTP client: GET with a wall-clock timeout, completed asynchronously on the main loop.
//
//   auto request = Http::Get().Get(url, 5.0f);
//   co_await WaitFor(request);
//   if (request->networkError || request->httpError || !request->error.empty()) ...
//
// Ownership: the caller and the client share the request. A request that nobody but the
// client holds any more is abandoned (its transfer is aborted at the next poll).
#pragma once

#include <cassert>
#include <memory>
#include <string>

#include "platform/Sequence.h"
#include "platform/Service.h"

namespace rb {

class HttpRequest : public AsyncOperation {
 public:
  explicit HttpRequest(std::string requestUrl) : url(std::move(requestUrl)) {}

  bool isDone() const override { return done; }

  // Written by the client, once, when the request completes; read-only for everyone else.
  const std::string url;
  bool done = false;
  bool networkError = false;  // no answer: refused, unreachable, bad address, timed out, unreadable file
  bool httpError = false;     // an answer with a status of 400 or above
  bool timedOut = false;      // the timeout elapsed first (networkError is set too)
  long responseCode = 0;      // HTTP status; 0 for file:// or when there was no answer
  std::string error;          // empty on success; otherwise what went wrong, in plain English
  std::string text;           // the body received (also the error page on an HTTP error)
};

class Http : public Service<Http> {
 public:
  // The installed client; without this the request Get below would hide it.
  using Service<Http>::Get;

  virtual ~Http() = default;
  // Starts a GET of `url` (http://, https:// or file://, as the client allows). `timeoutSeconds`
  // bounds the whole request in wall-clock time; 0 means no timeout.
  virtual std::shared_ptr<HttpRequest> Get(std::string url, float timeoutSeconds) = 0;

  // The client for addresses that came from the network (a downloaded document named them).
  // It speaks http and https only, redirects included, so a document can never make the game
  // read a local file; the installed Get() client may also read the build's own file://
  // addresses.
  static Http& Remote() {
    assert(remote_ && "remote HTTP client used before the runtime installed it");
    return *remote_;
  }
  static void InstallRemote(Http* client) { remote_ = client; }

 private:
  static inline Http* remote_ = nullptr;
};

}  // namespace rb
