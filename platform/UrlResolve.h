// Relative addresses: standard reference resolution against a base URL, and file:// URLs made
// from paths. Used for the addresses in settings files and remote documents, so that the
// shipped offline documents work from any checkout location.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rb::url {

// The scheme of `text` ("http", "file", ...), lower-cased, or empty when it has none.
inline std::string Scheme(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(text[0])) return {};
  std::string out;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = text[i];
    bool ok = alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return {};
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

inline bool HasScheme(std::string_view text) { return !Scheme(text).empty(); }

namespace detail {

struct Parts {
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

inline Parts Split(std::string_view s) {
  Parts p;
  std::string sch = Scheme(s);
  if (!sch.empty()) {
    p.scheme = std::string(s.substr(0, sch.size()));
    s.remove_prefix(sch.size() + 1);
  }
  if (auto hash = s.find('#'); hash != std::string_view::npos) {
    p.fragment = std::string(s.substr(hash + 1));
    s = s.substr(0, hash);
  }
  if (auto q = s.find('?'); q != std::string_view::npos) {
    p.query = std::string(s.substr(q + 1));
    s = s.substr(0, q);
  }
  if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
    auto slash = s.find('/');
    p.authority = std::string(s.substr(0, slash));
    s = slash == std::string_view::npos ? std::string_view{} : s.substr(slash);
  }
  p.path = std::string(s);
  return p;
}

// RFC 3986 section 5.2.4.
inline std::string RemoveDotSegments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) {
      in.erase(0, 3);
    } else if (in.rfind("./", 0) == 0) {
      in.erase(0, 2);
    } else if (in.rfind("/./", 0) == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.rfind("/../", 0) == 0 || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      auto cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      std::size_t start = in[0] == '/' ? 1 : 0;
      std::size_t next = in.find('/', start);
      out += in.substr(0, next);
      in = next == std::string::npos ? std::string{} : in.substr(next);
    }
  }
  return out;
}

inline std::string Join(const Parts& p) {
  std::string out;
  if (p.scheme) out += *p.scheme + ":";
  if (p.authority) out += "//" + *p.authority;
  out += p.path;
  if (p.query) out += "?" + *p.query;
  if (p.fragment) out += "#" + *p.fragment;
  return out;
}

}  // namespace detail

// `reference` resolved against `base` (RFC 3986 section 5.2). An absolute reference is
// returned as it is (dot segments removed); an empty reference gives the base without its
// fragment.
inline std::string Resolve(std::string_view base, std::string_view reference) {
  using detail::RemoveDotSegments;
  detail::Parts r = detail::Split(reference), b = detail::Split(base), t;
  if (r.scheme) {
    t = r;
    t.path = RemoveDotSegments(r.path);
  } else {
    if (r.authority) {
      t.authority = r.authority;
      t.path = RemoveDotSegments(r.path);
      t.query = r.query;
    } else {
      if (r.path.empty()) {
        t.path = b.path;
        t.query = r.query ? r.query : b.query;
      } else {
        if (r.path[0] == '/') {
          t.path = RemoveDotSegments(r.path);
        } else {
          std::string merged;
          if (b.authority && b.path.empty()) {
            merged = "/" + r.path;
          } else {
            auto slash = b.path.rfind('/');
            merged = (slash == std::string::npos ? std::string{} : b.path.substr(0, slash + 1)) + r.path;
          }
          t.path = RemoveDotSegments(merged);
        }
        t.query = r.query;
      }
      t.authority = b.authority;
    }
    t.scheme = b.scheme;
  }
  t.fragment = r.fragment;
  return detail::Join(t);
}

// A file:// URL for `path` (made absolute), with every byte outside the unreserved set and
// "/" percent-encoded.
inline std::string FromPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (ec) abs = path;
  std::string text = abs.lexically_normal().generic_string();
  std::string out = "file://";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A folder as a base URL: its file:// URL with a trailing slash, so that references resolve
// inside it.
inline std::string FolderBase(const std::filesystem::path& folder) {
  std::string u = FromPath(folder);
  if (u.empty() || u.back() != '/') u += '/';
  return u;
}

}  // namespace rb::url
