#include "netplay/stream/sound_unpacker.h"

#include <algorithm>

#include "netplay/stream/audio_encoder.h"
#include "netplay/stream/sound_messages.h"

namespace netplay {

bool SoundUnpacker::Unpack(const uint8_t* data, size_t size, std::vector<int16_t>* pcm) {
  pcm->clear();
  const auto chunk = ParseOpusChunk(data, size);
  if (!chunk) return false;
  // Unsigned differences, so the numbers may wrap; a chunk from before the expected one (never
  // sent by a host of ours) is played as it is.
  const uint32_t missing = expected_ ? chunk->first_sequence - *expected_ : 0;
  if (missing > 0 && missing < 0x80000000u && last_packet_frames_ > 0) {
    for (uint32_t i = 0; i < std::min(missing, kMostConcealedPackets); ++i) {
      if (!decoder_->Conceal(last_packet_frames_, pcm)) break;
    }
  }
  expected_ = chunk->first_sequence + static_cast<uint32_t>(chunk->packets.size());
  for (const auto& packet : chunk->packets) {
    const size_t before = pcm->size();
    // A packet that does not decode is made up like a dropped one.
    if (decoder_->Decode(packet.data(), packet.size(), pcm)) {
      last_packet_frames_ = static_cast<uint32_t>((pcm->size() - before) / kSoundChannels);
    } else if (last_packet_frames_ > 0) {
      decoder_->Conceal(last_packet_frames_, pcm);
    }
  }
  return true;
}

}  // namespace netplay
