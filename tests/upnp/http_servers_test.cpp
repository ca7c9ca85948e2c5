// The HTTP client against real servers that answer chunked: a Python server writing chunks by
// hand, and nginx.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "netplay/lobby/connect_tcp.h"
#include "platform/process.h"
#include "platform/random.h"
#include "reach/upnp/http_request.h"

namespace reach {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which StartChunkedServer counts on.
// Binary mode keeps CR LF pairs as they are.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // server is started on it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A description-like document of about `size` bytes, different on every line.
std::string Document(size_t size) {
  std::string out = "<?xml version=\"1.0\"?>\r\n<root>";
  for (int i = 0; out.size() < size; ++i) {
    out += "<service><serviceType>urn:x:" + std::to_string(i) + "</serviceType></service>\n";
  }
  return out + "</root>";
}

std::string TestsFolder() { return std::string(std::getenv("QUINTORA_SOURCE")) + "/tests/upnp"; }

// Gives each test a scratch folder and room for one child process, the server it talks to. A test
// starts a server, waits for it in AwaitListening, then asks with Get; TearDown stops the child
// before deleting the folder it works in.
class RealHttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("quintora-http-" + std::to_string(platform::SecureRandom32()));
    fs::create_directories(folder_ / "tmp");
  }
  void TearDown() override {
    if (child_) {
      child_->Terminate(false);
      if (!child_->Wait(5000)) {
        child_->Terminate(true);
        child_->Wait(-1);
      }
    }
    fs::remove_all(folder_);
  }

  void Spawn(const std::string& program, const std::vector<std::string>& args) {
    std::string error;
    child_ = platform::SpawnProcess(program, args, {}, &error);
    ASSERT_TRUE(child_) << error;
  }

  // Waits until something listens on the port, or the child ends.
  void AwaitListening(uint16_t port) {
    // Gives up early when the child has ended, since nothing will listen then. FAIL returns from
    // this function only, so tests wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    for (int i = 0; i < 200 && child_->Running(); ++i) {
      if (netplay::ConnectTcpWithin("127.0.0.1", port, 1000)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    FAIL() << "server did not start on port " << port;
  }

  uint16_t StartChunkedServer(const std::string& document, size_t chunk) {
    if (!fs::exists("/usr/bin/python3")) {
      ADD_FAILURE() << "/usr/bin/python3 is missing";
      return 0;
    }
    WriteFile(folder_ / "doc.xml", document);
    const fs::path port_file = folder_ / "port";
    Spawn("/usr/bin/python3", {TestsFolder() + "/chunked_server.py", (folder_ / "doc.xml").string(),
                               std::to_string(chunk), port_file.string()});
    for (int i = 0; i < 400 && !fs::exists(port_file) && child_->Running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The leading 0 keeps stoi from throwing on a missing or empty file: "" becomes "0" and fails
    // the check below, while "5123" becomes "05123" and still reads as 5123, in base 10.
    const uint16_t port = static_cast<uint16_t>(std::stoi("0" + ReadFile(port_file)));
    EXPECT_NE(port, 0);
    return port;
  }

  uint16_t StartNginx(const std::string& document) {
    const std::string nginx =
        platform::FindOnPath("nginx").empty() ? "/usr/sbin/nginx" : platform::FindOnPath("nginx");
    if (!fs::exists(nginx) || !fs::exists("/usr/lib/nginx/modules/ngx_http_echo_module.so")) {
      ADD_FAILURE() << "nginx-light with its echo module is missing (see .ci/packages.txt)";
      return 0;
    }
    WriteFile(folder_ / "rootDesc.xml", document);
    // A port that was free a moment ago; nginx fails at once if it was taken since.
    auto probe =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    probe.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
    const uint16_t port = probe.LocalAddress()->port();
    probe.Close();
    std::string conf = ReadFile(TestsFolder() + "/nginx.conf.in");
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"@ROOT@", folder_.string()},
          {"@PORT@", std::to_string(port)}}) {
      // The search goes on from the start of the inserted text, so it ends only because neither
      // value contains its own key.
      for (size_t at = conf.find(key); at != std::string::npos; at = conf.find(key, at)) {
        conf.replace(at, key.size(), value);
      }
    }
    WriteFile(folder_ / "nginx.conf", conf);
    Spawn(nginx, {"-p", folder_.string(), "-c", (folder_ / "nginx.conf").string(), "-e",
                  (folder_ / "error.log").string()});
    return port;
  }

  static int Get(uint16_t port, const std::string& path, std::string* body) {
    return HttpRequest(ParseHttpUrl("http://127.0.0.1:" + std::to_string(port) + path), "GET", "",
                       "", body);
  }

  fs::path folder_;
  std::unique_ptr<platform::ChildProcess> child_;
};

TEST_F(RealHttpServer, PythonChunksOfEverySizeComeBackWhole) {
  const std::string document = Document(20000);
  for (size_t chunk : {1u, 7u, 100u, 4096u, 100000u}) {
    SCOPED_TRACE(chunk);
    // A new folder for every size: the port file of the previous server would otherwise be found
    // at once and its old port used. The sizes end with 100000, more than the document, which then
    // fits in one chunk.
    TearDown();
    SetUp();
    const uint16_t port = StartChunkedServer(document, chunk);
    ASSERT_NO_FATAL_FAILURE(AwaitListening(port));
    std::string body;
    EXPECT_EQ(Get(port, "/rootDesc.xml", &body), 200);
    EXPECT_EQ(body, document);
  }
}

TEST_F(RealHttpServer, PythonReplyBeyondTheCapKeepsOnlyWholeChunks) {
  const std::string document = Document(400000);
  const uint16_t port = StartChunkedServer(document, 1000);
  ASSERT_NO_FATAL_FAILURE(AwaitListening(port));
  std::string body;
  EXPECT_EQ(Get(port, "/", &body), 200);
  // The raw reply is cut by size, even inside a chunk; the unfinished chunk is dropped, so what
  // stays is a multiple of 1000. Framing counts toward the cap too: 1000 bytes of data take at
  // least 1007, with "3e8" and two line ends.
  EXPECT_EQ(body.size() % 1000, 0u);
  EXPECT_GT(body.size(), 240000u);
  EXPECT_LT(body.size(), kHttpResponseCap + kHttpReceivePiece);
  EXPECT_EQ(body, document.substr(0, body.size()));
}

TEST_F(RealHttpServer, NginxStaticChunkedAndFlushedReplies) {
  const std::string document = Document(30000);
  const uint16_t port = StartNginx(document);
  ASSERT_NO_FATAL_FAILURE(AwaitListening(port));
  std::string body;
  EXPECT_EQ(Get(port, "/static.xml", &body), 200);
  EXPECT_EQ(body, document);
  // Emptied so that a request that left the body alone could not pass with the document of the one
  // before.
  body.clear();
  EXPECT_EQ(Get(port, "/chunked.xml", &body), 200);
  EXPECT_EQ(body, document);
  EXPECT_EQ(Get(port, "/echo", &body), 200);
  EXPECT_EQ(body, "<?xml version=\"1.0\"?><root/>");
  body = "old";
  EXPECT_EQ(Get(port, "/missing.xml", &body), 404);
  EXPECT_NE(body.find("404"), std::string::npos);
}

TEST_F(RealHttpServer, NetcheckHttpGetPrintsStatusThenBody) {
  // Seven bytes in chunks of 3 go out as 3, 3 and 1, so the output also shows them joined.
  const uint16_t port = StartChunkedServer("<root/>", 3);
  ASSERT_NO_FATAL_FAILURE(AwaitListening(port));
  const fs::path out = folder_ / "out.txt";
  std::string error;
  // QUINTORA_NETCHECK names another netcheck to try: the Windows one under Wine (tests/windows).
  const char* other = std::getenv("QUINTORA_NETCHECK");
  // Through a shell only to catch the output in a file.
  auto netcheck = platform::SpawnProcess(
      "/bin/sh",
      {"-c", "exec \"$0\" http-get \"$1\" >\"$2\"",
       other ? other : std::string(std::getenv("QUINTORA_BIN")) + "/netcheck",
       "http://127.0.0.1:" + std::to_string(port) + "/", out.string()},
      {}, &error);
  ASSERT_TRUE(netcheck) << error;
  // sh puts the arguments after the command into $0, $1 and $2, which spares quoting them; exec
  // replaces the shell, so this is netcheck's own exit code.
  EXPECT_EQ(netcheck->Wait(20000), 0);
  EXPECT_EQ(ReadFile(out), "200\n<root/>");
}

}  // namespace
}  // namespace reach
