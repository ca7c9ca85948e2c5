#include "reach/portmap/lease_renewer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "reach/portmap/port_mapping.h"
#include "reach/upnp/router_thread.h"

namespace netplay {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// No two attempts come closer than this, whatever the router grants.
constexpr milliseconds kShortestWait{1000};

// One mapping kept alive, with when to renew it next and when it lapses.
struct Lease {
  RouterPort mapping;
  std::string internal_address;
  Clock::time_point next, expiry;
};

milliseconds Half(uint32_t seconds) {
  return std::max(milliseconds(int64_t{seconds} * 500), kShortestWait);
}

// The leases of a mapping and of its IPv6 mapping that have a lifetime.
std::vector<Lease> LeasesOf(const RouterPort& mapping, const std::string& internal_address) {
  std::vector<Lease> leases;
  const Clock::time_point now = Clock::now();
  const auto add = [&](const RouterPort& m, const std::string& address) {
    if (!m.opened || m.lifetime == 0) return;
    leases.push_back({m, address, now + Half(m.lifetime), now + std::chrono::seconds(m.lifetime)});
  };
  add(mapping, internal_address);
  for (const RouterPort& v6 : mapping.ipv6) add(v6, mapping.ipv6_address);
  return leases;
}

class LeaseRenewerImpl final : public LeaseRenewer {
 public:
  LeaseRenewerImpl(std::vector<Lease> leases, uint16_t port)
      : leases_(std::move(leases)), port_(port) {
    thread_ = std::thread([this] { Run(); });
  }

  ~LeaseRenewerImpl() override {
    RequestStop();
    thread_.join();
  }

  void RequestStop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    wake_.notify_all();
  }

 private:
  // Sleeps until `until` or a stop; true when stopped.
  bool SleepUntil(Clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_until(lock, until, [this] { return stop_; });
  }

  void Run() {
    for (;;) {
      Lease& lease =
          *std::min_element(leases_.begin(), leases_.end(),
                            [](const Lease& a, const Lease& b) { return a.next < b.next; });
      if (SleepUntil(lease.next)) return;
      // The removal holds the router mutex while it ends this renewer, so the mutex is only
      // tried, with a look at the stop between tries.
      std::unique_lock<std::mutex> router(RouterMutex(), std::defer_lock);
      while (!router.try_lock()) {
        if (SleepUntil(Clock::now() + milliseconds(50))) return;
      }
      const std::optional<uint32_t> granted =
          RenewPort(lease.mapping, port_, lease.internal_address);
      router.unlock();
      const Clock::time_point now = Clock::now();
      if (granted) {
        lease.expiry = now + std::chrono::seconds(*granted);
        lease.next = now + Half(*granted);
      } else {
        // Tries again at half the time left, or after half a lifetime once it has lapsed.
        const auto left = std::chrono::duration_cast<milliseconds>(lease.expiry - now);
        lease.next =
            now + std::max(left > milliseconds(0) ? left / 2 : Half(lease.mapping.lifetime),
                           kShortestWait);
      }
    }
  }

  std::vector<Lease> leases_;  // only the thread touches them
  const uint16_t port_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<LeaseRenewer> StartLeaseRenewer(const RouterPort& mapping, uint16_t port,
                                                const std::string& internal_address) {
  std::vector<Lease> leases = LeasesOf(mapping, internal_address);
  if (leases.empty()) return nullptr;
  return std::make_unique<LeaseRenewerImpl>(std::move(leases), port);
}

}  // namespace netplay
