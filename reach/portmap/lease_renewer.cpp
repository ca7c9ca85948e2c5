#include "reach/portmap/lease_renewer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "reach/portmap/port_mapping.h"
#include "reach/upnp/router_lane.h"

namespace reach {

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

// What the renewer's thread and its renewal jobs share; a job may outlive the renewer.
struct RenewerSync {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::optional<std::optional<uint32_t>> answer;  // a renewal job's result, once there
};

class LeaseRenewerImpl final : public LeaseRenewer {
 public:
  LeaseRenewerImpl(std::vector<Lease> leases, uint16_t port)
      : leases_(std::move(leases)), port_(port), sync_(std::make_shared<RenewerSync>()) {
    thread_ = std::thread([this] { Run(); });
  }

  ~LeaseRenewerImpl() override {
    RequestStop();
    thread_.join();
  }

  void RequestStop() override {
    std::lock_guard<std::mutex> lock(sync_->mutex);
    sync_->stop = true;
    sync_->wake.notify_all();
  }

 private:
  // Sleeps until `until` or a stop; true when stopped.
  bool SleepUntil(Clock::time_point until) {
    std::unique_lock<std::mutex> lock(sync_->mutex);
    return sync_->wake.wait_until(lock, until, [this] { return sync_->stop; });
  }

  // Renews on the router lane, behind a mapping or removal under way, and waits for the answer
  // or a stop. Nothing when stopped first; a job that has not started then renews nothing.
  std::optional<std::optional<uint32_t>> Renew(const Lease& lease) {
    RouterLane().Post(
        [sync = sync_, mapping = lease.mapping, port = port_, address = lease.internal_address] {
          {
            std::lock_guard<std::mutex> lock(sync->mutex);
            if (sync->stop) return;
          }
          const std::optional<uint32_t> granted = RenewPort(mapping, port, address);
          std::lock_guard<std::mutex> lock(sync->mutex);
          sync->answer = granted;
          sync->wake.notify_all();
        });
    std::unique_lock<std::mutex> lock(sync_->mutex);
    sync_->wake.wait(lock, [this] { return sync_->stop || sync_->answer; });
    if (sync_->stop) return std::nullopt;
    std::optional<std::optional<uint32_t>> answer;
    answer.swap(sync_->answer);
    return answer;
  }

  void Run() {
    for (;;) {
      Lease& lease =
          *std::min_element(leases_.begin(), leases_.end(),
                            [](const Lease& a, const Lease& b) { return a.next < b.next; });
      if (SleepUntil(lease.next)) return;
      const std::optional<std::optional<uint32_t>> answer = Renew(lease);
      if (!answer) return;
      const std::optional<uint32_t>& granted = *answer;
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
  std::shared_ptr<RenewerSync> sync_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<LeaseRenewer> StartLeaseRenewer(const RouterPort& mapping, uint16_t port,
                                                const std::string& internal_address) {
  std::vector<Lease> leases = LeasesOf(mapping, internal_address);
  if (leases.empty()) return nullptr;
  return std::make_unique<LeaseRenewerImpl>(std::move(leases), port);
}

}  // namespace reach
