#include "netplay/stream/host_sound.h"

#include <memory>
#include <string>

#include "netplay/stream/stream_messages.h"
#include "netplay/wire/frame.h"

namespace netplay {

HostSound::HostSound() {
  std::string error;
  if (auto encoder = CreateAudioEncoder(&error)) packer_.emplace(std::move(encoder));
}

void HostSound::Submit(const int16_t* samples, uint32_t frames, HostSeats* seats) {
  seats->Broadcast(std::make_shared<const std::vector<uint8_t>>(
                       EncodeFrame(kAudioChunk, samples, size_t{frames} * kAudioFrameBytes)),
                   OutgoingKind::kSound, false, -1, SoundFormat::kPcm);
  if (!packer_) return;
  if (seats->OpusListeners() == 0) {
    // Sound nobody takes would come out late, before the next listener's first chunk.
    packer_->Clear();
    return;
  }
  packer_->Add(samples, frames, &chunks_);
  for (const auto& chunk : chunks_) {
    seats->Broadcast(std::make_shared<const std::vector<uint8_t>>(
                         EncodeFrame(kOpusChunk, chunk.data(), chunk.size())),
                     OutgoingKind::kSound, false, -1, SoundFormat::kOpus);
  }
}

}  // namespace netplay
