// The HTTP client on libcurl's multi interface. Nothing blocks: Get() only queues the transfer
// and Poll(), called once per frame by the runtime, moves every transfer on as far as it can
// without waiting and completes the finished ones.
//
// Ownership: the client owns its curl handles; requests are shared with the callers. The
// destructor aborts whatever is still running and marks those requests done with an error.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/Http.h"

namespace rb {

class CurlHttp final : public Http {
 public:
  // What a client may fetch. Redirects lead to http and https only, whichever is chosen.
  enum class Schemes {
    WebAndFiles,  // http, https and file: the build's own addresses
    WebOnly,      // http and https: addresses a downloaded document names
  };

  explicit CurlHttp(Schemes schemes = Schemes::WebAndFiles);
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  std::shared_ptr<HttpRequest> Get(std::string url, float timeoutSeconds) override;

  // Non-blocking: call once per frame on the main loop.
  void Poll();

  // Transfers still in flight.
  std::size_t pending() const { return transfers_.size(); }

  // A body larger than this ends the transfer with a network error.
  std::size_t maxBodyBytes = 16u << 20;

  struct Transfer;  // one transfer in flight; defined in the .cpp

 private:
  void Finish(Transfer& t, int curlCode);
  void Remove(std::size_t index);

  Schemes schemes_;
  void* multi_ = nullptr;  // CURLM*
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace rb
