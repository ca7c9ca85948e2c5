// Message types and payloads of the stream protocol between a stream host and remote players.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netplay/wire/frame_types.h"

namespace netplay {

constexpr uint32_t kStreamProtocolVersion = 2;

enum StreamMessage : uint8_t {
  kHello = kFrameHello,
  kWelcome = kFrameWelcome,
  kRefuse = kFrameRefuse,
  kRosterUpdate = kFrameRosterUpdate,
  kInput = kFrameInput,
  kVideoFrame = kFrameVideo,
  kAudioChunk = kFrameAudio,
  kKeyframeRequest = kFrameKeyframeRequest,
  kSoundOffer = kFrameSoundOffer,
  kSoundChoice = kFrameSoundChoice,
  kOpusChunk = kFrameOpusChunk,
  // Lobby messages a launcher may send to a running game's port.
  kLobbyJoinRequest = kFrameLobbyHello,
  kLobbyRefusal = kFrameLobbyRefuse,
  kLobbyInfoQuery = kFrameInfoQuery,
  kLobbyInfoReply = kFrameInfoReply,
};

constexpr int kHandshakeTimeoutMs = kFirstFrameWaitMs;
constexpr size_t kAudioFrameBytes = 4;  // one stereo pair of signed 16-bit samples

struct Hello {
  uint32_t version = kStreamProtocolVersion;
  uint8_t wanted_seat = 0;
  std::string name;  // raw bytes as sent; the receiver cleans them
};

std::vector<uint8_t> EncodeHello(const Hello& hello);
// Empty for a payload of 4 bytes or less.
std::optional<Hello> ParseHello(const uint8_t* data, size_t size);

struct VideoHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  bool keyframe = false;
};
constexpr size_t kVideoHeaderSize = 9;

// A VideoFrame payload: the header followed by the H.264 bytes of one picture.
std::vector<uint8_t> EncodeVideoFrame(const VideoHeader& header, const uint8_t* data, size_t size);
// Empty for a payload shorter than the header; the picture bytes follow at kVideoHeaderSize.
std::optional<VideoHeader> ParseVideoHeader(const uint8_t* data, size_t size);

}  // namespace netplay
