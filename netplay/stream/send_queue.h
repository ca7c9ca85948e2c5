// One client's outgoing messages, bounded by age as well as by bytes: a picture or sound chunk
// that waited too long for the connection is worth less than the time it would take.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace netplay {

// A whole frame, header included, shared by every queue it is broadcast to.
using Outgoing = std::shared_ptr<const std::vector<uint8_t>>;

enum class OutgoingKind { kPicture, kSound, kOther };

constexpr uint64_t kQueueLimit = 2097152;         // bytes waiting for one client
constexpr int64_t kPictureMostAgeNs = 250000000;  // older pictures are not sent
constexpr int64_t kSoundMostAgeNs = 200000000;    // older sound is too late to play

// Not thread-safe: its owner's lock guards it. Times are monotonic nanoseconds.
//
// Sound and the roster go before pictures: a client handles every message on its own, so only
// the order within each of the two lanes is kept (pictures depend on earlier pictures, rosters
// replace earlier rosters).
class SendQueue {
 public:
  // Pictures: a client waiting for a keyframe skips the others; a keyframe makes the pictures
  // still queued before it useless, so they go. kOther (the roster) always goes in. Returns
  // whether the message was queued.
  bool Push(const Outgoing& message, OutgoingKind kind, bool keyframe, int64_t now);
  // The next message to send and its kind, or null when none is left. Pictures and sound
  // past their age are dropped on the way.
  Outgoing Pop(int64_t now, OutgoingKind* kind);

  bool empty() const { return first_.empty() && pictures_.empty(); }
  uint64_t bytes() const { return bytes_; }
  bool waiting_for_keyframe() const { return waiting_for_keyframe_; }
  // Starts skipping pictures until a keyframe (a client moved to another picture stream).
  void WaitForKeyframe();
  // True once after pictures were skipped or dropped while there is room for a keyframe.
  bool TakeKeyframeWish();

 private:
  struct Entry {
    Outgoing message;
    OutgoingKind kind;
    int64_t queued_at;
  };
  Outgoing Take(std::deque<Entry>* lane, OutgoingKind* kind);
  void DropPictures();
  void RemovePictures();

  std::deque<Entry> first_;  // sound and the roster
  std::deque<Entry> pictures_;
  uint64_t bytes_ = 0;
  bool waiting_for_keyframe_ = true;
  bool keyframe_wish_ = false;
};

}  // namespace netplay
