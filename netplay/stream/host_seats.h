// The stream host's seats and connections: accepts connections, answers launchers, seats
// players, keeps the roster and each seat's controller state, and queues what each seated
// client is sent on that client's own send thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netplay/stream/host.h"
#include "netplay/stream/pad_state.h"
#include "netplay/stream/picture_stream.h"
#include "netplay/stream/roster.h"
#include "netplay/stream/send_queue.h"
#include "netplay/stream/sound_messages.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/wire/frame.h"
#include "platform/socket.h"

namespace netplay {

class HostSeats {
 public:
  // Clients' keyframe wishes go to *streams, which outlives the seats. can_send_opus: whether a
  // client that offers Opus is given it.
  HostSeats(const std::string& name, PictureStreams* streams, bool can_send_opus);
  // Stops accepting, then ends every connection and its threads.
  ~HostSeats();
  HostSeats(const HostSeats&) = delete;
  HostSeats& operator=(const HostSeats&) = delete;

  // Listens on port (IPv6 and IPv4); false with *error set on failure.
  bool Listen(uint16_t port, std::string* error);
  void StartAccepting();

  bool GetInput(int seat, PadState* pad);
  Roster GetRoster();
  int32_t ClientCount() const { return seated_count_.load(); }
  void SetInfoHandler(Host::InfoHandler handler);

  // Queues a message for the seated clients. Pictures go to the clients of one stream only;
  // stream -1 means every client. Sound in a format goes to the clients sent that format.
  void Broadcast(const Outgoing& message, OutgoingKind kind, bool keyframe, int stream = -1,
                 std::optional<SoundFormat> sound = std::nullopt);
  // Seated clients that chose Opus (may be a moment behind).
  int32_t OpusListeners() const { return opus_listeners_.load(); }
  // Moves clients between the picture streams as their links allow; returns each stream's
  // bit rate and whether anyone watches it.
  std::array<uint32_t, kPictureStreamCount> PlanStreams(
      std::array<bool, kPictureStreamCount>* watched);

 private:
  struct Peer;

  void AcceptLoop();
  void CloseOldestStranger();
  void PruneFinished();
  void Serve(Peer& peer);
  void ServeConnection(Peer& peer);
  void AnswerLauncher(Peer& peer, uint8_t type);
  std::string TakeSeat(Peer& peer, const Hello& hello);
  void AnswerSoundOffer(Peer& peer, const Message& offer);
  void RemoveSeated(Peer& peer);
  void SendLoop(Peer& peer);
  void BroadcastRoster();
  int Watchers(int stream);

  PictureStreams& streams_;
  platform::Socket listener_;
  const std::string host_name_;
  std::atomic<bool> stop_{false};
  std::thread accept_thread_;
  std::atomic<int32_t> seated_count_{0};
  const bool can_send_opus_;
  std::atomic<int32_t> opus_listeners_{0};

  // Lock order: roster_order_lock_ first; then either state_lock_ or peers_lock_, never both;
  // a peer's own lock last, and only under peers_lock_ or alone. None is held across a socket
  // call or the info handler.
  std::mutex roster_order_lock_;  // one roster broadcast at a time
  std::mutex state_lock_;         // the seats, their names and pads, the info handler
  std::array<bool, kSeatCount> present_{};
  std::array<std::string, kSeatCount> name_{};
  std::array<PadState, kSeatCount> pads_{};
  Host::InfoHandler info_handler_;
  std::mutex peers_lock_;  // the list of connections
  std::vector<std::shared_ptr<Peer>> peers_;
};

}  // namespace netplay
