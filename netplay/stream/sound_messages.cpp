#include "netplay/stream/sound_messages.h"

#include <algorithm>

#include "netplay/wire/little_endian.h"

namespace netplay {

std::vector<uint8_t> EncodeSoundOffer(const std::vector<SoundFormat>& formats) {
  std::vector<uint8_t> out;
  for (SoundFormat f : formats) out.push_back(static_cast<uint8_t>(f));
  return out;
}

SoundFormat PickSoundFormat(const uint8_t* data, size_t size, bool can_send_opus) {
  const size_t looked_at = std::min(size, kMostOfferedFormats);
  for (size_t i = 0; i < looked_at; ++i) {
    if (data[i] == static_cast<uint8_t>(SoundFormat::kOpus) && can_send_opus) {
      return SoundFormat::kOpus;
    }
    if (data[i] == static_cast<uint8_t>(SoundFormat::kPcm)) return SoundFormat::kPcm;
  }
  return SoundFormat::kPcm;
}

std::optional<SoundFormat> ParseSoundChoice(const uint8_t* data, size_t size) {
  if (size != 1 || data[0] > static_cast<uint8_t>(SoundFormat::kOpus)) return std::nullopt;
  return static_cast<SoundFormat>(data[0]);
}

std::vector<uint8_t> EncodeOpusChunk(uint32_t first_sequence,
                                     const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<uint8_t> out;
  AppendU32(out, first_sequence);
  for (const auto& packet : packets) {
    AppendU16(out, static_cast<uint16_t>(packet.size()));
    out.insert(out.end(), packet.begin(), packet.end());
  }
  return out;
}

std::optional<OpusChunk> ParseOpusChunk(const uint8_t* data, size_t size) {
  if (size < 4) return std::nullopt;
  OpusChunk chunk;
  chunk.first_sequence = ReadU32(data);
  size_t at = 4;
  while (at < size) {
    if (size - at < 2 || chunk.packets.size() == kMostChunkPackets) return std::nullopt;
    const size_t length = ReadU16(data + at);
    at += 2;
    if (length == 0 || size - at < length) return std::nullopt;
    chunk.packets.emplace_back(data + at, length);
    at += length;
  }
  if (chunk.packets.empty()) return std::nullopt;
  return chunk;
}

}  // namespace netplay
