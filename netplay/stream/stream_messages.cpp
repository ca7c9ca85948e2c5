/*
 * Turns hello messages and video headers into byte payloads and back, each parser reading the
 * offsets its encoder wrote.
 */
#include "netplay/stream/stream_messages.h"

#include "netplay/wire/little_endian.h"

namespace netplay {

std::vector<uint8_t> EncodeHello(const Hello& hello) {
  std::vector<uint8_t> out;
  AppendU32(out, hello.version);
  out.push_back(hello.wanted_seat);
  out.insert(out.end(), hello.name.begin(), hello.name.end());
  return out;
}

std::optional<Hello> ParseHello(const uint8_t* data, size_t size) {
  // The seat byte at offset 4 must exist; exactly 5 bytes give a hello with an empty name.
  if (size <= 4) return std::nullopt;
  Hello hello;
  hello.version = ReadU32(data);
  hello.wanted_seat = data[4];
  hello.name.assign(reinterpret_cast<const char*>(data + 5), size - 5);
  return hello;
}

std::vector<uint8_t> EncodeVideoFrame(const VideoHeader& header, const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(kVideoHeaderSize + size);
  AppendU32(out, header.width);
  AppendU32(out, header.height);
  out.push_back(header.keyframe ? 1 : 0);
  out.insert(out.end(), data, data + size);
  return out;
}

std::optional<VideoHeader> ParseVideoHeader(const uint8_t* data, size_t size) {
  if (size < kVideoHeaderSize) return std::nullopt;
  // Two 4-byte sizes and the flag at offset 8 make up the 9 bytes of kVideoHeaderSize.
  return VideoHeader{ReadU32(data), ReadU32(data + 4), data[8] != 0};
}

}  // namespace netplay
