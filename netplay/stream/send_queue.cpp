#include "netplay/stream/send_queue.h"

namespace netplay {

bool SendQueue::Push(const Outgoing& message, OutgoingKind kind, bool keyframe, int64_t now) {
  const uint64_t size = message->size();
  const bool overflow = bytes_ + size > kQueueLimit;
  if (kind == OutgoingKind::kPicture) {
    if (overflow) {
      // Asking for a keyframe now would only make a keyframe that does not fit either.
      waiting_for_keyframe_ = true;
      return false;
    }
    if (!keyframe && waiting_for_keyframe_) {
      keyframe_wish_ = true;
      return false;
    }
    if (keyframe) {
      RemovePictures();
      waiting_for_keyframe_ = false;
    }
    pictures_.push_back({message, kind, now});
  } else {
    if (kind == OutgoingKind::kSound && overflow) return false;
    first_.push_back({message, kind, now});
  }
  bytes_ += size;
  return true;
}

Outgoing SendQueue::Pop(int64_t now, OutgoingKind* kind) {
  while (!first_.empty() && first_.front().kind == OutgoingKind::kSound &&
         now - first_.front().queued_at > kSoundMostAgeNs) {
    bytes_ -= first_.front().message->size();
    first_.pop_front();
  }
  if (!first_.empty()) return Take(&first_, kind);
  if (!pictures_.empty() && now - pictures_.front().queued_at > kPictureMostAgeNs) DropPictures();
  if (!pictures_.empty()) return Take(&pictures_, kind);
  return nullptr;
}

Outgoing SendQueue::Take(std::deque<Entry>* lane, OutgoingKind* kind) {
  Entry entry = std::move(lane->front());
  lane->pop_front();
  bytes_ -= entry.message->size();
  *kind = entry.kind;
  return std::move(entry.message);
}

void SendQueue::WaitForKeyframe() { DropPictures(); }

bool SendQueue::TakeKeyframeWish() {
  const bool wish = keyframe_wish_;
  keyframe_wish_ = false;
  return wish;
}

// The pictures after a dropped one cannot be decoded without it: the client resumes at the
// next keyframe.
void SendQueue::DropPictures() {
  waiting_for_keyframe_ = true;
  keyframe_wish_ = true;
  RemovePictures();
}

void SendQueue::RemovePictures() {
  for (const Entry& e : pictures_) bytes_ -= e.message->size();
  pictures_.clear();
}

}  // namespace netplay
