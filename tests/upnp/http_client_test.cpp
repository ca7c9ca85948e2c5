/*
 * Checks the HTTP client from the inside out: first the parsers for URLs, responses and chunked
 * bodies on fixed strings, then whole requests over loopback against servers that follow a script.
 * Two results run through the response and request tests: a status, 0 when none could be read, and
 * a body, which an unusable reply leaves as it was. Several tests therefore put a marker in the
 * body beforehand. The last tests bound how long a reply may take and how large it may grow.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "netplay/wire/frame.h"
#include "platform/clock.h"
#include "reach/upnp/http_request.h"
#include "reach/upnp/http_response.h"
#include "reach/upnp/http_url.h"
#include "tests/lobby/scripted_server.h"
#include "tests/upnp/scripted_http_server.h"

namespace reach {
namespace {

using netplay::testing::ScriptedServer;
using testing::ScriptedHttpServer;

TEST(HttpUrl, ParsesOrRefuses) {
  struct Case {
    std::string text;
    bool valid;
    std::string host;
    uint16_t port;
    std::string path;
  };
  // Digits after the colon are read up to the first other character, so "80abc" gives 80, while an
  // empty port is refused like an explicit 0. 65535 is the last port accepted, and the scheme must
  // be in lower case.
  const Case cases[] = {
      {"http://192.168.1.1:5000/rootDesc.xml", true, "192.168.1.1", 5000, "/rootDesc.xml"},
      {"http://192.168.1.1", true, "192.168.1.1", 80, "/"},
      {"http://router.lan/ctl?x=1:2", true, "router.lan", 80, "/ctl?x=1:2"},
      {"http://h:65535/", true, "h", 65535, "/"},
      {"http://h:80abc/p", true, "h", 80, "/p"},
      {"http://:5000/x", false, "", 5000, "/x"},
      {"http://h:0/x", false, "h", 0, "/x"},
      {"http://h:/x", false, "h", 0, "/x"},
      {"http://h:65536/x", false, "", 0, ""},
      {"http://h:99999999999999999999/x", false, "", 0, ""},
      {"https://h/x", false, "", 0, ""},
      {"HTTP://h/x", false, "", 0, ""},
      {"http://", false, "", 0, ""},
      {"http:/", false, "", 0, ""},
      {"", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HttpUrl url = ParseHttpUrl(c.text);
    EXPECT_EQ(url.valid, c.valid);
    // Refused rows are checked for the flag alone; the host, port and path written in them are not
    // compared.
    if (c.valid) {
      EXPECT_EQ(url.host, c.host);
      EXPECT_EQ(url.port, c.port);
      EXPECT_EQ(url.path, c.path);
    }
  }
}

TEST(HttpResponse, StatusAndBody) {
  struct Case {
    std::string response;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", 200, "hi"},
      {"HTTP/1.0 200 OK\r\n\r\nold", 200, "old"},
      {"HTTP/1.1 500 Internal Server Error\r\n\r\n<s:Fault><errorCode>718</errorCode></s:Fault>",
       500, "<s:Fault><errorCode>718</errorCode></s:Fault>"},
      {"HTTP/1.1 404\r\n\r\n", 404, ""},
      // Content-Length is not read: the body runs to the end of the connection.
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nlonger", 200, "longer"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n4\r\nabcd\r\n6\r\nefghij\r\n0\r\n\r\n",
       200, "abcdefghij"},
      // Only the exact spelling with one space turns chunked decoding on.
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding:chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n", 200,
       "4\r\nabcd\r\n0\r\n\r\n"},
      {"HTTP/1.1 abc\r\n\r\nx", 0, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    // The marker shows that the body is replaced, not appended to, even by an empty one as in the
    // 404 row. The "abc" row returns 0 and still sets the body to "x", so 0 alone does not mean
    // the body was left alone.
    std::string body = "stale";
    EXPECT_EQ(ParseHttpResponse(c.response, &body), c.status);
    EXPECT_EQ(body, c.body);
  }
}

// Each row lacks the blank line that ends the headers, or a full "HTTP/1.x" in capitals at the
// start.
TEST(HttpResponse, UnusableRepliesLeaveTheBodyAlone) {
  for (const std::string response :
       {"", "HTTP/1.1 200", "HTTP/1.1 200 OK\r\n\r", "HTTP/2 200 OK\r\n\r\nbody",
        "ICY 200 OK\r\n\r\nbody", "http/1.1 200 OK\r\n\r\nbody", "HTTP/1.\r\n\r\n"}) {
    SCOPED_TRACE(response);
    std::string body = "kept";
    EXPECT_EQ(ParseHttpResponse(response, &body), 0);
    EXPECT_EQ(body, "kept");
  }
}

TEST(ChunkedBody, Decodes) {
  struct Case {
    std::string body;
    std::string data;
  };
  // Sizes are hexadecimal, so "A" stands for 10 bytes, and what follows the semicolon is ignored.
  // In the XY row 4 bytes are taken, the 2 after them skipped, and the next size, 3, is read from
  // there. A chunk cut short adds nothing, while those before it stay.
  const Case cases[] = {
      {"4\r\nabcd\r\n6\r\nefghij\r\n0\r\n\r\n", "abcdefghij"},
      {"A;name=value\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n", "0123456789"},
      {"4\r\nabcd\r\n6\r\nefg", "abcd"},            // cut in the second chunk
      {"4\r\nabcd\r\n6\r\nefghij", "abcdefghij"},   // no closing CR LF, no last chunk
      {"4\r\nabcdXY3\r\nxyz\r\n", "abcdxyz"},       // closing bytes skipped unread
      {"ffffffffffffffffffffffff\r\nabc\r\n", ""},  // size beyond any body
      {"zz\r\nabc\r\n", ""},                        // no digits: size 0
      {"4\r\nab", ""},
      {"4", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(DecodeChunked(c.body), c.data);
  }
}

HttpUrl Loopback(uint16_t port, const std::string& path = "/x") {
  HttpUrl url = ParseHttpUrl("http://127.0.0.1:" + std::to_string(port) + path);
  // EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
  EXPECT_TRUE(url.valid);
  return url;
}

TEST(HttpRequest, SendsTheRequestByteForByte) {
  ScriptedHttpServer server(
      {ScriptedHttpServer::Reply(200, "a"), ScriptedHttpServer::Reply(200, "b")});
  std::string body;
  EXPECT_EQ(HttpRequest(Loopback(server.port(), "/rootDesc.xml?q=1"), "GET", "", "", &body), 200);
  EXPECT_EQ(body, "a");
  EXPECT_EQ(HttpRequest(Loopback(server.port(), "/ctl"), "POST", "A: 1\r\nB: 2\r\n", "<x/>", &body),
            200);
  EXPECT_EQ(body, "b");
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0], "GET /rootDesc.xml?q=1 HTTP/1.1\r\n" + host +
                                      "Connection: close\r\nContent-Length: 0\r\n\r\n");
  // The caller's headers follow the client's own and bring their own line ends; the length 4 is
  // that of "<x/>".
  EXPECT_EQ(server.requests()[1], "POST /ctl HTTP/1.1\r\n" + host +
                                      "Connection: close\r\nContent-Length: 4\r\nA: 1\r\nB: "
                                      "2\r\n\r\n<x/>");
}

TEST(HttpRequest, PortEightyIsWrittenToo) {
  HttpUrl url = ParseHttpUrl("http://router/");
  EXPECT_EQ(HttpRequestBytes(url, "GET", "", ""),
            "GET / HTTP/1.1\r\nHost: router:80\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

TEST(HttpRequest, NoConnectionGivesZeroAndKeepsTheBody) {
  std::string body = "earlier";
  EXPECT_EQ(HttpRequest(Loopback(netplay::testing::UnusedPort()), "GET", "", "", &body), 0);
  EXPECT_EQ(body, "earlier");
}

// Reads the request and writes the reply; with hold, keeps the connection open until the
// client closes its end.
ScriptedServer::Script Answer(std::string reply, bool hold = false) {
  return [reply = std::move(reply), hold](platform::Socket& c) {
    char buffer[4096];
    // The request is taken in before the reply goes out: closing a TCP socket with unread bytes
    // can reset the connection and lose what was sent.
    c.Receive(buffer, sizeof buffer);
    netplay::SendAll(c, reply.data(), reply.size());
    if (hold) {
      c.SetReceiveTimeout(60000);
      // No more data is expected, so this returns when the client closes its end, or at the
      // timeout if it does not.
      c.Receive(buffer, sizeof buffer);
    }
  };
}

TEST(HttpRequest, CutOffMalformedAndSilentReplies) {
  struct Case {
    std::string reply;
    bool hold;
    int status;
    std::string body;
  };
  const Case cases[] = {
      // Cut in the middle of the second chunk: the first one stays.
      {"HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: chunked\r\n\r\n4\r\nabcd\r\n6\r\nef", false, 200,
       "abcd"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", false, 0, "kept"},
      {"HTTP/1.1 20", false, 0, "kept"},
      {"", false, 0, "kept"},
      // A peer that never closes: the receive limit ends the wait with what came.
      {"HTTP/1.1 200 OK\r\n\r\npartial", true, 200, "partial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    netplay::testing::ScriptedServer server(Answer(c.reply, c.hold));
    std::string body = "kept";
    EXPECT_EQ(HttpRequest(Loopback(server.port()), "GET", "", "", &body), c.status);
    EXPECT_EQ(body, c.body);
  }
}

TEST(HttpRequest, AReplyTrickledAByteAtATimeIsCutAtTheLimit) {
  netplay::testing::ScriptedServer server([](platform::Socket& c) {
    char buffer[4096];
    c.Receive(buffer, sizeof buffer);
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    netplay::SendAll(c, head.data(), head.size());
    // Far longer than the limit, unless the client ends it.
    for (int i = 0; i < 100 && netplay::SendAll(c, "x", 1); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  std::string body;
  const int64_t start = platform::MonotonicMillis();
  EXPECT_EQ(HttpRequest(Loopback(server.port()), "GET", "", "", &body), 200);
  const int64_t took = platform::MonotonicMillis() - start;
  // Bytes come 200 ms apart for up to 20 s, so a wait that began anew with each byte would last
  // the full 20 s. Only a limit on the reply as a whole ends the request within this range.
  EXPECT_GE(took, kHttpReceiveLimitMs - 500);
  EXPECT_LT(took, kHttpReceiveLimitMs + 3000) << "the trickle held the request";
  EXPECT_FALSE(body.empty());
  // How many bytes made it depends on timing, so only their content is checked.
  EXPECT_EQ(body, std::string(body.size(), 'x'));
}

TEST(HttpRequest, LongReplyIsCutAfterTheCap) {
  netplay::testing::ScriptedServer server(
      Answer("HTTP/1.1 200 OK\r\n\r\n" + std::string(1 << 20, 'x')));
  std::string body;
  EXPECT_EQ(HttpRequest(Loopback(server.port()), "GET", "", "", &body), 200);
  // 15 bytes of status line and 4 for the two line ends.
  const size_t headers = 19;
  // The reply may pass the cap, but by one piece at most. Headers count toward it, hence the 19
  // added back to the body.
  EXPECT_GT(body.size() + headers, kHttpResponseCap);
  EXPECT_LE(body.size() + headers, kHttpResponseCap + kHttpReceivePiece);
}

}  // namespace
}  // namespace reach
