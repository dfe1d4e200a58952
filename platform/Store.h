// The persistent key-value store of ints, floats and strings. A set returns at once and reaches
// the disk a frame or so later, so a killed process may lose the last frame's sets; the sets of
// a Batch reach the disk together when the outermost Batch ends, or none of them do. A read of a missing key, or of a
// key stored with another type, gives the default; reads always see the latest set, inside a Batch too.
#pragma once

#include <string>
#include <string_view>

#include "platform/Service.h"

namespace rb {

class Store : public Service<Store> {
 public:
  virtual ~Store() = default;
  virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;

  // Empty while progress reaches the disk; otherwise why it cannot ("the disk is full"), for
  // the player to be told while it lasts.
  virtual std::string unsavedReason() const { return {}; }

  // Writes that mean something only together (a win's progression, a purchase's price and
  // level): a kill or a failing disk leaves all of them or none. Batches nest; the outermost
  // one commits.
  class Batch {
   public:
    explicit Batch(Store& store) : store_(store) { store_.BeginBatch(); }
    ~Batch() { store_.EndBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Store& store_;
  };

 protected:
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
};

}  // namespace rb
