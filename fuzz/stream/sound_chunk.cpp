// The sound messages as a client and a host handle them: an OpusChunk through the unpacker and
// its decoder, and the same bytes as an offer and as a choice. Half the inputs are flipped bits
// over a real chunk, so the decoder sees packets that are nearly right, not only noise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "netplay/stream/audio_decoder.h"
#include "netplay/stream/audio_encoder.h"
#include "netplay/stream/sound_messages.h"
#include "netplay/stream/sound_packer.h"
#include "netplay/stream/sound_unpacker.h"

namespace {

std::vector<uint8_t> RealChunk() {
  std::string error;
  netplay::SoundPacker packer(netplay::CreateAudioEncoder(&error));
  std::vector<int16_t> sound(netplay::kCodedFrameFrames * 2 * 3);
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<int16_t>((i * 7919) % 20000);
  std::vector<std::vector<uint8_t>> chunks;
  packer.Add(sound.data(), netplay::kCodedFrameFrames * 3, &chunks);
  return chunks.empty() ? std::vector<uint8_t>{} : chunks[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string error;
  static netplay::SoundUnpacker unpacker(netplay::CreateAudioDecoder(&error));
  static const std::vector<uint8_t> real = RealChunk();
  netplay::PickSoundFormat(data, size, true);
  netplay::ParseSoundChoice(data, size);
  std::vector<uint8_t> payload(data, data + size);
  if (!real.empty() && !payload.empty() && (payload[0] & 1)) {
    std::vector<uint8_t> mutated = real;
    for (size_t i = 1; i < payload.size(); ++i) mutated[(i * 131) % mutated.size()] ^= payload[i];
    payload.swap(mutated);
  }
  std::vector<int16_t> pcm;
  if (unpacker.Unpack(payload.data(), payload.size(), &pcm)) {
    // Made-up sound for a gap and the chunk's own packets, each at most the longest packet.
    const size_t most = (netplay::kMostConcealedPackets + netplay::kMostChunkPackets) *
                        netplay::kMostPacketFrames * netplay::kSoundChannels;
    if (pcm.size() > most || pcm.size() % netplay::kSoundChannels) std::abort();
  }
  return 0;
}
