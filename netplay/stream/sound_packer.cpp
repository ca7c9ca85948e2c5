#include "netplay/stream/sound_packer.h"

#include "netplay/stream/sound_messages.h"

namespace netplay {

void SoundPacker::Add(const int16_t* samples, uint32_t frames,
                      std::vector<std::vector<uint8_t>>* out) {
  out->clear();
  cleared_ = false;
  constexpr size_t kFrameSamples = size_t{kCodedFrameFrames} * kSoundChannels;
  waiting_.insert(waiting_.end(), samples, samples + size_t{frames} * kSoundChannels);
  std::vector<std::vector<uint8_t>> packets;
  uint32_t first = next_sequence_;
  size_t used = 0;
  for (; waiting_.size() - used >= kFrameSamples; used += kFrameSamples) {
    std::vector<uint8_t> packet;
    const bool coded = encoder_->Encode(waiting_.data() + used, &packet);
    // A frame the codec refused keeps its number, so the client conceals it.
    ++next_sequence_;
    if (coded) packets.push_back(std::move(packet));
    if (!coded || packets.size() == kMostChunkPackets) {
      if (!packets.empty()) out->push_back(EncodeOpusChunk(first, packets));
      packets.clear();
      first = next_sequence_;
    }
  }
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(used));
  if (!packets.empty()) out->push_back(EncodeOpusChunk(first, packets));
}

void SoundPacker::Clear() {
  if (cleared_) return;
  cleared_ = true;
  waiting_.clear();
  encoder_->Reset();
}

}  // namespace netplay
