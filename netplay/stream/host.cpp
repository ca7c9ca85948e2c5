#include "netplay/stream/host.h"

#include <memory>
#include <vector>

#include "netplay/stream/host_encoder.h"
#include "netplay/stream/host_seats.h"
#include "netplay/stream/host_sound.h"
#include "netplay/stream/picture_stream.h"
#include "netplay/stream/send_queue.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/wire/frame.h"
#include "platform/socket.h"

namespace netplay {
namespace {

// The seats and connections on one side, the encoder loop on the other; they share the
// picture streams (clients wish for keyframes, the encoder makes them).
class HostImpl final : public Host {
 public:
  explicit HostImpl(const std::string& name)
      : seats_(name, &streams_, sound_.CanSendOpus()), encoder_(&seats_, &streams_) {}

  bool Start(uint16_t port, std::string* error) {
    if (!seats_.Listen(port, error)) return false;
    seats_.StartAccepting();
    encoder_.Start();
    return true;
  }

  bool GetInput(int seat, PadState* pad) override { return seats_.GetInput(seat, pad); }

  void SubmitVideo(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride) override {
    if (seats_.ClientCount() == 0) return;
    encoder_.Submit(pixels, width, height, stride);
  }

  void SubmitAudio(const int16_t* samples, uint32_t frame_count) override {
    if (frame_count == 0 || seats_.ClientCount() == 0) return;
    sound_.Submit(samples, frame_count, &seats_);
  }

  Roster GetRoster() override { return seats_.GetRoster(); }
  int32_t ClientCount() override { return seats_.ClientCount(); }
  void SetInfoHandler(InfoHandler handler) override { seats_.SetInfoHandler(std::move(handler)); }

 private:
  // In this order, so that the encoder thread, which hands pictures to the seats, ends first,
  // and the streams stay until the last connection's threads have ended.
  PictureStreams streams_;
  HostSound sound_;  // the producer's thread only
  HostSeats seats_;
  HostEncoder encoder_;
};

}  // namespace

std::unique_ptr<Host> Host::Start(uint16_t port, const std::string& name, std::string* error) {
  if (!platform::StartSockets()) {
    *error = "WSAStartup failed";
    return nullptr;
  }
  auto host = std::make_unique<HostImpl>(name);
  if (!host->Start(port, error)) return nullptr;
  return host;
}

}  // namespace netplay
