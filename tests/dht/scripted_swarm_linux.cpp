/*
 * Answers as a whole range of DHT nodes with one thread and one UDP socket bound to all local
 * addresses. For each datagram the thread learns which address was queried, records the query
 * under the mutex, and sends back eight invented nodes from that same address. The count of nodes
 * handed out belongs to the thread alone and runs on from one query to the next.
 */
#include "tests/dht/scripted_swarm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "reach/dht/bencode.h"
#include "tests/dht/scripted_node.h"

namespace reach::testing {

ScriptedSwarm::ScriptedSwarm(std::string target) : target_(std::move(target)) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  // Makes the kernel attach the destination address to each datagram. The socket is bound to no
  // single address, so recvmsg would not tell it otherwise.
  setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(6881);
  bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any);
  thread_ = std::thread([this] { Run(); });
}

ScriptedSwarm::~ScriptedSwarm() {
  stop_ = true;
  // Run still uses the descriptor until it ends, so the join has to come before the close.
  thread_.join();
  close(fd_);
}

std::vector<ScriptedSwarm::Query> ScriptedSwarm::queries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queries_;
}

void ScriptedSwarm::Run() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[2048];
    char control[256];
    sockaddr_in from{};
    iovec iov{buffer, sizeof buffer};
    msghdr m{};
    m.msg_name = &from;
    m.msg_namelen = sizeof from;
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd_, &m, 0);
    if (n <= 0) continue;
    in_addr to{};
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        to = reinterpret_cast<in_pktinfo*>(CMSG_DATA(c))->ipi_addr;
      }
    }
    BencodeValue top;
    size_t cursor = 0;
    if (!ParseBencode(std::string_view(buffer, size_t(n)), &cursor, &top, 0)) continue;
    Query q{ntohl(to.s_addr), DictString(top.dict, "t")};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queries_.push_back(q);
    }
    // The answerers' own ids hardly matter: the new nodes are what keep the walk going.
    Answer a{std::string(20, '\x01'), "t", "", {}, "", ""};
    for (int i = 0; i < 8; ++i, ++handed_out_) {
      std::string id = target_;
      // Number 0 gets distance FFFFFF, number 1 FFFFFE, and so on. The value fits in three bytes,
      // so id[0] stays equal to the target's, and the order holds for the first 0xFFFFFF nodes.
      const uint32_t distance = 0xFFFFFF - handed_out_;  // each one closer than all before
      id[1] = static_cast<char>(id[1] ^ (distance >> 16));
      id[2] = static_cast<char>(id[2] ^ (distance >> 8));
      id[3] = static_cast<char>(id[3] ^ distance);
      const uint32_t address = HandedOutAddress(handed_out_);
      char text[INET_ADDRSTRLEN];
      const in_addr na{htonl(address)};
      inet_ntop(AF_INET, &na, text, sizeof text);
      a.nodes += CompactNodeEntry(id, text, 6881);
    }
    const std::string reply = EncodeAnswer(q.transaction_id, a);
    // Answer from the address that was queried.
    char out_control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec out_iov{const_cast<char*>(reply.data()), reply.size()};
    msghdr out{};
    out.msg_name = &from;
    out.msg_namelen = sizeof from;
    out.msg_iov = &out_iov;
    out.msg_iovlen = 1;
    out.msg_control = out_control;
    // The length must be set before CMSG_FIRSTHDR, which returns null for a control buffer too
    // short to hold a header.
    out.msg_controllen = sizeof out_control;
    cmsghdr* c = CMSG_FIRSTHDR(&out);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // On sending, ipi_spec_dst is the source address. The interface index stays 0, which leaves
    // the choice of interface to routing.
    info.ipi_spec_dst = to;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    sendmsg(fd_, &out, 0);
  }
}

}  // namespace reach::testing
