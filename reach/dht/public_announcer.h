// Keeps an open lobby listed under the public-games info-hash: announces its TCP port at once,
// then every 15 minutes while nodes accept it, or every 30 seconds while none does.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace reach {

struct AnnouncerStatus {
  bool listed = false;           // the last announcement was acknowledged
  std::string external_address;  // as the DHT last reported it
  std::string error;             // why the last attempt did not list the game, or empty
};

struct AnnounceRhythm {
  std::chrono::milliseconds after_listed{900'000};
  std::chrono::milliseconds after_failure{30'000};
  uint64_t budget_ms = 12'000;
};

class PublicAnnouncer {
 public:
  struct Shared;
  virtual ~PublicAnnouncer() = default;  // stops it
  // Asks its job to end and never waits for it: a lookup under way runs to its end.
  virtual void Stop() = 0;
  // A copy taken under the lock; the lobby screen reads it every frame.
  virtual AnnouncerStatus GetStatus() const = 0;
};

std::unique_ptr<PublicAnnouncer> StartPublicAnnouncer(uint16_t port, AnnounceRhythm rhythm = {});

// The lobby screen's line about the listing.
std::string PublicListingLine(const AnnouncerStatus& status);

}  // namespace reach
