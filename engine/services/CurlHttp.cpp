/*
 * Fetches web addresses with libcurl and, where the schemes allow it, reads local files directly,
 * reporting both through a shared HttpRequest. Get either completes the request before returning
 * (empty address, local file, failed start) or stores a Transfer in transfers_ and adds its easy
 * handle to the multi handle. Poll then drives the transfers while WriteBody collects their
 * bodies. For a completed one it calls Finish, which still reads from the easy handle, and only
 * then Remove, which frees it.
 */
#include "engine/services/CurlHttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/RegularFile.h"
#include "platform/UrlResolve.h"

namespace rb {

struct CurlHttp::Transfer {
  std::shared_ptr<HttpRequest> request;
  CURL* easy = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
};

namespace {

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlHttp::Transfer*>(user);
  std::size_t n = size * count;
  // Checked before appending, so the body stays within the limit: with 16777216, a body of exactly
  // that many bytes passes and one more byte ends the transfer. curl hands over decoded data, so a
  // compressed response counts at its unpacked size.
  if (t->body.size() + n > t->limit) {
    t->tooLarge = true;
    return 0;  // makes curl end the transfer with a write error
  }
  t->body.append(data, n);
  return n;
}

void CompleteWithError(HttpRequest& r, std::string error) {
  r.networkError = true;
  r.error = std::move(error);
  r.done = true;
}

// The path a file:// address names, decoded; nothing for an address of another host.
std::optional<std::string> FilePath(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> out;
  char* host = nullptr;
  char* path = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK) {
    const bool local = curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host ||
                       std::string_view(host) == "localhost";
    if (local && path) out = path;
  }
  curl_free(host);
  curl_free(path);
  curl_url_cleanup(u);
  return out;
}

}  // namespace

CurlHttp::CurlHttp(Schemes schemes) : schemes_(schemes) {
  // curl's global setup is per process, so all clients share this one call.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
}

CurlHttp::~CurlHttp() {
  auto* multi = static_cast<CURLM*>(multi_);
  // Each easy handle leaves the multi handle before it is freed, and the multi handle goes last,
  // the order libcurl asks for.
  for (auto& t : transfers_) {
    if (multi) curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    if (!t->request->done) CompleteWithError(*t->request, "The request was cancelled.");
  }
  transfers_.clear();
  if (multi) curl_multi_cleanup(multi);
}

std::shared_ptr<HttpRequest> CurlHttp::Get(std::string url, float timeoutSeconds) {
  auto request = std::make_shared<HttpRequest>(url);
  if (url.empty()) {
    CompleteWithError(*request, "No address was given.");
    return request;
  }
  // A local document is read here rather than by curl, whose open would wait for good on a FIFO
  // put in the file's place: only a regular file is read, and no more than a body may hold.
  if (schemes_ == Schemes::WebAndFiles && url::Scheme(url) == "file") {
    auto path = FilePath(url);
    std::string why;
    auto text = path ? regularfile::Read(*path, maxBodyBytes, &why) : std::nullopt;
    if (!path) why = "not a local file address";
    if (!text) {
      CompleteWithError(*request, "Cannot read " + url + ": " + why + ".");
    } else {
      request->text = std::move(*text);
      request->done = true;
    }
    return request;
  }
  auto* multi = static_cast<CURLM*>(multi_);
  CURL* easy = multi ? curl_easy_init() : nullptr;
  if (!easy) {
    CompleteWithError(*request, "The HTTP client could not be started.");
    return request;
  }
  // curl keeps raw pointers to this object and its error buffer. On the heap it stays at one
  // address when transfers_ grows or erases.
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->easy = easy;
  t->limit = maxBodyBytes;
  curl_easy_setopt(easy, CURLOPT_URL, request->url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, schemes_ == Schemes::WebOnly ? "http,https" : "http,https,file");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // whatever this build of curl can decode
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Ragbrawl/0.1");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  if (timeoutSeconds > 0.0f && std::isfinite(timeoutSeconds)) {
    // curl reads 0 as no timeout, so tiny values are raised to 1 ms: 0.0004 s rounds to 0 and
    // becomes 1, while 2.5 s gives 2500.
    long ms = std::max(1L, std::lround(static_cast<double>(timeoutSeconds) * 1000.0));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    CompleteWithError(*request, "The HTTP client could not start the request.");
    return request;
  }
  transfers_.push_back(std::move(t));
  // Start at once (name resolution, connecting, reading a local file) without waiting.
  int running = 0;
  // Even a transfer that ends here is not marked done until Poll reads its message.
  curl_multi_perform(multi, &running);
  return request;
}

void CurlHttp::Finish(Transfer& t, int curlCode) {
  HttpRequest& r = *t.request;
  auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.responseCode = status;
  // Moved out before the result is judged, so a failed request keeps whatever part of the body
  // arrived.
  r.text = std::move(t.body);
  if (code != CURLE_OK) {
    r.networkError = true;
    r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    // Tested first because curl itself reports only a write error when WriteBody refuses data.
    if (t.tooLarge)
      r.error = "The response was larger than " + std::to_string(t.limit) + " bytes.";
    else
      r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
  } else if (status >= 400) {
    r.httpError = true;
    r.error = "HTTP error " + std::to_string(status);
  }
  r.done = true;
}

void CurlHttp::Remove(std::size_t index) {
  auto* multi = static_cast<CURLM*>(multi_);
  curl_multi_remove_handle(multi, transfers_[index]->easy);
  curl_easy_cleanup(transfers_[index]->easy);
  transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CurlHttp::Poll() {
  auto* multi = static_cast<CURLM*>(multi_);
  if (!multi || transfers_.empty()) return;
  // Requests that only this client still holds are of no use to anyone: abort them.
  for (std::size_t i = transfers_.size(); i-- > 0;)
    if (transfers_[i]->request.use_count() == 1) Remove(i);
  if (transfers_.empty()) return;

  int running = 0;
  curl_multi_perform(multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const std::unique_ptr<Transfer>& t) { return t->easy == msg->easy_handle; });
    if (it == transfers_.end()) continue;
    // Copied out first: the message is no longer valid once Remove takes the handle off the multi
    // handle.
    int result = msg->data.result;
    Finish(**it, result);
    Remove(static_cast<std::size_t>(it - transfers_.begin()));
  }
}

}  // namespace rb
