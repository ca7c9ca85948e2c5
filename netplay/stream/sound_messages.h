// How a client and a host of ours agree on compressed sound, and the messages that carry it.
//
// After its Welcome a client sends SoundOffer, the formats it decodes, best first. A host that
// knows the offer answers SoundChoice once and from then sends that client its sound in that
// format; any other host ignores a message type it does not know, and the client keeps getting
// PCM AudioChunks. A client that never offers is sent PCM only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace netplay {

enum class SoundFormat : uint8_t { kPcm = 0, kOpus = 1 };

// The formats the host looks at in one offer; the rest of a longer offer is ignored.
constexpr size_t kMostOfferedFormats = 16;
// Coded frames in one OpusChunk (500 ms of ours), which bounds what one message decodes to.
constexpr size_t kMostChunkPackets = 50;

// SoundOffer payload: one byte per format.
std::vector<uint8_t> EncodeSoundOffer(const std::vector<SoundFormat>& formats);
// The first offered format the host can send; PCM when it knows none of them.
SoundFormat PickSoundFormat(const uint8_t* data, size_t size, bool can_send_opus);

// SoundChoice payload: the one format byte. Empty for any other size or an unknown format.
std::optional<SoundFormat> ParseSoundChoice(const uint8_t* data, size_t size);

// OpusChunk payload: u32 sequence number of its first packet (one number a packet, so the client
// sees the packets the host dropped), then each packet as u16 length and its bytes.
struct OpusChunk {
  uint32_t first_sequence = 0;
  std::vector<std::span<const uint8_t>> packets;  // into the parsed payload
};
std::vector<uint8_t> EncodeOpusChunk(uint32_t first_sequence,
                                     const std::vector<std::vector<uint8_t>>& packets);
// Empty when a packet is cut short or empty, none or more than kMostChunkPackets are there.
std::optional<OpusChunk> ParseOpusChunk(const uint8_t* data, size_t size);

}  // namespace netplay
