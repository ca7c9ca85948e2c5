// A loopback HTTP server that answers each connection with the next scripted reply and keeps
// every request it read, byte for byte.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netplay/wire/frame.h"
#include "platform/socket.h"

namespace reach::testing {

// Connections are served one after another on the server's own thread, one per scripted reply, so
// the script's length is also the number of connections answered. The requests are shared with the
// test under the mutex.
class ScriptedHttpServer {
 public:
  explicit ScriptedHttpServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    listener_ =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    // Port 0 lets the system pick a free loopback port, which is read back below for the test to
    // connect to.
    listener_.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
    listener_.Listen(8);
    port_ = listener_.LocalAddress()->port();
    // Started last, because Serve uses the listener at once.
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedHttpServer() {
    // Serve may be waiting in Accept; the shutdown has to come before the join, or the join could
    // wait forever.
    listener_.Shutdown();
    thread_.join();
  }
  uint16_t port() const { return port_; }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // A reply with a Content-Length, the way the router daemon writes them.
  static std::string Reply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/xml\r\nConnection: " +
           "close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

 private:
  void Serve() {
    for (const std::string& reply : replies_) {
      platform::Socket connection = listener_.Accept();
      if (!connection) return;
      const std::string request = ReadRequest(connection);
      {
        // The request is stored before the reply goes out, so a client that has its reply can
        // already find its request in requests().
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      netplay::SendAll(connection, reply.data(), reply.size());
    }
  }

  // Headers, then as many body bytes as Content-Length gives.
  static std::string ReadRequest(platform::Socket& connection) {
    connection.SetReceiveTimeout(5000);
    std::string request;
    char piece[4096];
    for (;;) {
      const size_t blank = request.find("\r\n\r\n");
      if (blank != std::string::npos) {
        const size_t at = request.find("Content-Length: ");
        // If the header is missing, find gives npos, which is not below blank, and the length is
        // 0. The 16 skips "Content-Length: ", matched in exactly this spelling.
        const size_t length = at < blank ? std::stoul(request.substr(at + 16)) : 0;
        // With the blank line at 100 and a length of 20, the request is complete at 124 bytes.
        if (request.size() >= blank + 4 + length) return request;
      }
      const long n = connection.Receive(piece, sizeof piece);
      // On a close, an error or the timeout, whatever has arrived is returned as the request.
      if (n <= 0) return request;
      request.append(piece, static_cast<size_t>(n));
    }
  }

  std::vector<std::string> replies_;
  platform::Socket listener_;
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace reach::testing
