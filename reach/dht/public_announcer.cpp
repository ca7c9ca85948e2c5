/*
 * Repeats a DHT lookup with announce on a pool thread until told to stop. The job and the
 * announcer object share one record, whose mutex guards both the stop flag and the status. The job
 * writes the status after each round and then sleeps on the condition variable; the object copies
 * the status out, or sets the flag and wakes the job.
 */
#include "reach/dht/public_announcer.h"

#include <condition_variable>
#include <mutex>

#include "reach/dht/dht_lookup.h"
#include "reach/dht/public_games.h"
#include "workers/worker_pool.h"

namespace reach {

struct PublicAnnouncer::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  AnnouncerStatus status;
};

namespace {

void AnnounceLoop(std::shared_ptr<PublicAnnouncer::Shared> shared, uint16_t port,
                  AnnounceRhythm rhythm) {
  for (;;) {
    const DhtLookupResult r = DhtLookup(kPublicGamesInfoHash, port, rhythm.budget_ms);
    // Taken only after the lookup, so GetStatus and Stop never wait for the network. If Stop came
    // meanwhile, this round's result is dropped.
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->stop) return;
    AnnouncerStatus& s = shared->status;
    s.listed = r.announced > 0;
    // A round that learned no address keeps the last known one.
    if (!r.external_address.empty()) s.external_address = r.external_address;
    s.error = r.responded == 0   ? "couldn't reach the peer-to-peer network (is UDP blocked?)"
              : r.announced == 0 ? "no node accepted the announcement"
                                 : "";
    const auto until = std::chrono::steady_clock::now() +
                       (r.announced > 0 ? rhythm.after_listed : rhythm.after_failure);
    // The predicate is tested before sleeping and after each wake, so a spurious wake does not
    // start a round early. The wait releases the lock.
    shared->wake.wait_until(lock, until, [&] { return shared->stop; });
    if (shared->stop) return;
  }
}

class PublicAnnouncerImpl : public PublicAnnouncer {
 public:
  PublicAnnouncerImpl(uint16_t port, AnnounceRhythm rhythm) : shared_(std::make_shared<Shared>()) {
    // On the worker pool: stopping must not wait for a lookup that can take 14 s, and the stop
    // call at exit does not wait for it either. The job holds its own reference to the record.
    workers::WorkerPool::Shared().Run({"public listing", {}, [shared = shared_, port, rhythm] {
                                         AnnounceLoop(shared, port, rhythm);
                                       }});
  }
  ~PublicAnnouncerImpl() override { Stop(); }

  void Stop() override {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      // Set under the mutex, so it cannot fall between the job's test of the flag and its sleep,
      // where the wake would be lost. A second call, as from the destructor, changes nothing.
      shared_->stop = true;
    }
    shared_->wake.notify_all();
  }

  AnnouncerStatus GetStatus() const override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->status;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<PublicAnnouncer> StartPublicAnnouncer(uint16_t port, AnnounceRhythm rhythm) {
  return std::make_unique<PublicAnnouncerImpl>(port, rhythm);
}

std::string PublicListingLine(const AnnouncerStatus& status) {
  if (status.listed) return "Listed in Public games: players who can reach your port can join.";
  // Not listed and no error is the state before the first round ends.
  if (status.error.empty()) return "Listing the game in Public games...";
  return "Couldn't list the game publicly: " + status.error + ".";
}

}  // namespace reach
