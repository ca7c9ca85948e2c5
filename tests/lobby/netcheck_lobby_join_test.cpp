// netcheck lobby-join as a separate program against a scripted lobby on loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "netplay/lobby/lobby_protocol.h"
#include "netplay/lobby/lobby_state.h"
#include "netplay/wire/frame.h"
#include "platform/process.h"
#include "platform/random.h"
#include "tests/lobby/scripted_server.h"

namespace netplay {
namespace {

// Roster and chat names are kept as the lobby sent them; printing them must not hand a hostile
// lobby's control bytes (terminal escapes) to the terminal.
TEST(NetcheckLobbyJoin, PrintsNoControlByteALobbySends) {
  testing::ScriptedServer lobby([](platform::Socket& connection) {
    Message hello;
    ReadFrame(connection, &hello);
    std::mutex send_lock;
    WriteFrame(connection, send_lock, kLobbyWelcome, std::vector<uint8_t>{1});
    LobbyState state;
    state.name = "Lob\x1b[2Jby";
    state.seated = {true, true, false, false};
    state.player_names = {"A\x1b]0;x\x07na", "Bo", "", ""};
    // The roster before the chat line, as a host sends them, and the start only after --ready.
    // Each poll prints the roster before new chat, so the printed order is fixed however the
    // messages fall between polls.
    WriteFrame(connection, send_lock, kLobbyRoster, EncodeRoster(state));
    WriteFrame(connection, send_lock, kLobbyChat, EncodeChatLine({0, "A\x1bna", "hi"}));
    Message ready;
    if (ReadFrame(connection, &ready) == ReadStatus::kOk && ready.type == kLobbyReady) {
      WriteFrame(connection, send_lock, kLobbyStart, std::vector<uint8_t>{});
    }
  });
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("qjoin-" + std::to_string(platform::SecureRandom32()));
  platform::SpawnOptions options;
  options.environment = {"QOUT=" + out.string()};
  std::string error;
  auto child =
      platform::SpawnProcess("/bin/sh",
                             {"-c", "exec \"$0\" \"$@\" </dev/null >\"$QOUT\" 2>&1",
                              std::string(std::getenv("QUINTORA_BIN")) + "/netcheck", "lobby-join",
                              "127.0.0.1:" + std::to_string(lobby.port()), "--ready"},
                             options, &error);
  ASSERT_TRUE(child) << error;
  EXPECT_EQ(child->Wait(15000), 0);
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  std::filesystem::remove(out);
  const std::string printed = text.str();
  EXPECT_EQ(printed,
            "Joined as seat 1\n"
            "Roster Lob?[2Jby: seat 0 A?]0;x?na (not ready), seat 1 Bo (not ready), seat 2 free, "
            "seat 3 free\n"
            "Chat A?na: hi\n"
            "Game starting: seat 1\n");
}

}  // namespace
}  // namespace netplay
