/*
 * Checks the string and address helpers behind opening a port on a router, mostly through tables
 * of input and exact expected output. The helpers cover the path from discovery to the user: a
 * search datagram and its answer, the service picked from a device description, the SOAP call sent
 * to it, then the address and sentence shown. No socket is opened here, since each helper takes
 * strings or plain structs and is judged by what it returns.
 */
#include <gtest/gtest.h>

#include "reach/upnp/gateway_service.h"
#include "reach/upnp/public_address.h"
#include "reach/upnp/router_line.h"
#include "reach/upnp/router_port.h"
#include "reach/upnp/soap_call.h"
#include "reach/upnp/text_between.h"

namespace reach {
namespace {

TEST(TextBetween, FindsTheFirstElementFromTheOffset) {
  const std::string xml = "<a>1</a><b>2</b><a>3</a>";
  EXPECT_EQ(TextBetween(xml, "<a>", "</a>", 0), "1");
  // Offset 1 is already inside the first <a>, so the search goes on to the one at offset 16.
  EXPECT_EQ(TextBetween(xml, "<a>", "</a>", 1), "3");
  // The end marker is looked for after the start marker and nothing is parsed between them, so
  // other tags come back as plain text.
  EXPECT_EQ(TextBetween(xml, "<b>", "</a>", 0), "2</b><a>3");
  // An empty start marker matches at the offset itself, so the result begins at byte 8, where <b>
  // starts.
  EXPECT_EQ(TextBetween(xml, "", "</b>", 8), "<b>2");
  EXPECT_EQ(TextBetween(xml, "<c>", "</c>", 0), "");
  // A missing end marker gives an empty string, just as a missing start marker or an empty element
  // does, so a caller can't tell these apart.
  EXPECT_EQ(TextBetween(xml, "<b>", "</c>", 0), "");
  EXPECT_EQ(TextBetween(xml, "<a>", "</a>", 100), "");
  EXPECT_EQ(TextBetween("<a></a>", "<a>", "</a>", 0), "");
}

TEST(PortMappingKey, IsTheThreeSharedArguments) {
  EXPECT_EQ(PortMappingKey(27360),
            "<NewRemoteHost></NewRemoteHost><NewExternalPort>27360</NewExternalPort>"
            "<NewProtocol>TCP</NewProtocol>");
}

TEST(IsNonPublicAddress, Ranges) {
  for (const char* text :
       {"0.0.0.0", "10.0.0.1", "10.255.255.255", "127.0.0.1", "100.64.0.0", "100.127.255.255",
        "172.16.0.1", "172.31.255.255", "192.168.0.1", "192.168.255.255", "", "router", "1.2.3",
        "1.2.3.4.5", "::1", "256.1.1.1", " 8.8.8.8"}) {
    EXPECT_TRUE(IsNonPublicAddress(text)) << text;
  }
  // The explicit length of 12 keeps the zero byte and "junk" in the string; a check that stopped
  // at the zero would see a plain 8.8.8.8.
  EXPECT_TRUE(IsNonPublicAddress(std::string("8.8.8.8\0junk", 12)));
  for (const char* text :
       {"8.8.8.8", "11.0.0.2", "100.63.255.255", "100.128.0.0", "172.15.0.1", "172.32.0.1",
        "192.167.1.1", "169.254.1.1", "224.0.0.1", "255.255.255.255", "9.255.255.255"}) {
    EXPECT_FALSE(IsNonPublicAddress(text)) << text;
  }
}

TEST(Ssdp, SearchDatagramIsExact) {
  EXPECT_EQ(SsdpSearchDatagram(kGatewayDeviceTypes[0]),
            "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: "
            "2\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n\r\n");
}

TEST(Ssdp, LocationFromAnAnswer) {
  struct Case {
    std::string datagram;
    // No value means the answer has no such header; an empty string means the header is there with
    // nothing after it.
    std::optional<std::string> location;
  };
  // The header name matches in either case, spaces before the value are skipped, and the value
  // runs to the line break or to the end of the datagram.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nLOCATION:  http://192.168.77.1:5555/rootDesc.xml\r\nST: x\r\n\r\n",
       "http://192.168.77.1:5555/rootDesc.xml"},
      {"HTTP/1.1 200 OK\r\nlocation:http://10.0.0.1/Desc.XML", "http://10.0.0.1/Desc.XML"},
      {"HTTP/1.1 200 OK\r\nLocation: http://a/ \r\n", "http://a/ "},  // trailing space stays
      {"HTTP/1.1 200 OK\r\nLOCATION:\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nST: x\r\n\r\n", std::nullopt},
      {"LOCATION: http://a/\r\n", std::nullopt},  // must follow a line break
      {"\r\nlocation", std::nullopt},             // shorter than 11 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datagram);
    EXPECT_EQ(SsdpLocation(c.datagram), c.location);
  }
}

// Builds the smallest service element the lookup accepts: a type and a control URL.
std::string Service(const std::string& type, const std::string& control) {
  return "<service><serviceType>" + type + "</serviceType><controlURL>" + control +
         "</controlURL></service>";
}

TEST(Description, PicksTheFirstServiceTypeInOrderAndResolvesItsControlUrl) {
  // Relative control URLs take their host and port from this address.
  const HttpUrl location = ParseHttpUrl("http://192.168.77.1:5555/rootDesc.xml");
  struct Case {
    std::string description;
    bool found;
    std::string type, host;
    uint16_t port;
    std::string path;
  };
  // The names follow the order of preference in kGatewayServiceTypes: ip2 at index 0, then ip1,
  // then ppp.
  const std::string ppp = kGatewayServiceTypes[2], ip1 = kGatewayServiceTypes[1],
                    ip2 = kGatewayServiceTypes[0];
  // Preference beats position: with ppp written before ip1, ip1 is still chosen. "/two" keeps the
  // location's host and port, "ctl/IPConn" gains a leading slash, and a full URL replaces host,
  // port and path. URLBase has no effect, type names are case-sensitive, and a type without a
  // control URL isn't a match.
  const Case cases[] = {
      {Service(ppp, "/ppp") + Service(ip1, "/ctl/IPConn"), true, ip1, "192.168.77.1", 5555,
       "/ctl/IPConn"},
      {Service(ip1, "/one") + Service(ip2, "/two"), true, ip2, "192.168.77.1", 5555, "/two"},
      {Service(ip1, "ctl/IPConn"), true, ip1, "192.168.77.1", 5555, "/ctl/IPConn"},
      {Service(ip1, "http://192.168.77.2:49000/upnp/control"), true, ip1, "192.168.77.2", 49000,
       "/upnp/control"},
      // An empty control URL moves on to the next type.
      {Service(ip2, "") + Service(ppp, "/ppp"), true, ppp, "192.168.77.1", 5555, "/ppp"},
      {"<URLBase>http://9.9.9.9/</URLBase>" + Service(ip1, "c"), true, ip1, "192.168.77.1", 5555,
       "/c"},
      {Service("urn:schemas-upnp-org:service:wanipconnection:1", "/c"), false, "", "", 0, ""},
      {"<serviceType>" + ip1 + "</serviceType>", false, "", "", 0, ""},
      {"", false, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const GatewayService s = ServiceFromDescription(c.description, location);
    EXPECT_EQ(s.found, c.found);
    // Without a match only the flag is checked; the other fields are not compared.
    if (!c.found) continue;
    EXPECT_EQ(s.service_type, c.type);
    EXPECT_EQ(s.host, c.host);
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.control_path, c.path);
  }
}

TEST(Soap, EnvelopeAndHeadersAreExact) {
  const std::string type = kGatewayServiceTypes[1];
  // The arguments go into the body as they are, so their markup must already be in place.
  EXPECT_EQ(SoapEnvelope(type, "GetExternalIPAddress", "<A>1</A>"),
            "<?xml version=\"1.0\"?>\r\n<s:Envelope "
            "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:"
            "GetExternalIPAddress xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
            "<A>1</A></u:GetExternalIPAddress></s:Body></s:Envelope>");
  // Both header lines end in a line break, and the action value is the service type, a # and the
  // action name, in quotes.
  EXPECT_EQ(SoapHeaders(type, "AddPortMapping"),
            "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: "
            "\"urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping\"\r\n");
}

TEST(PublicAddress, RouterFirstThenAnnouncer) {
  auto with = [](const std::string& address) {
    RouterPort r;
    r.opened = true;
    r.external_address = address;
    return std::optional<RouterPort>(r);
  };
  EXPECT_EQ(PublicAddress(with("11.0.0.2"), "8.8.8.8"), "11.0.0.2");
  EXPECT_EQ(PublicAddress(with("100.64.12.34"), "8.8.8.8"), "8.8.8.8");
  EXPECT_EQ(PublicAddress(with(""), "8.8.8.8"), "8.8.8.8");
  EXPECT_EQ(PublicAddress(std::nullopt, "8.8.8.8"), "8.8.8.8");
  // The announcer's address must pass the same test; when neither is public the result is empty.
  EXPECT_EQ(PublicAddress(with("100.64.12.34"), "192.168.1.1"), "");
  EXPECT_EQ(PublicAddress(std::nullopt, ""), "");
}

TEST(RouterLine, EachConditionInOrder) {
  auto result = [](bool opened, const std::string& address, const std::string& message) {
    return std::optional<RouterPort>(RouterPort{opened, address, message});
  };
  struct Case {
    bool running;
    std::optional<RouterPort> result;
    std::string local, public_address, line;
  };
  // The rows follow the order of the decisions. A running request wins even over a finished
  // result. An opened port with an empty address must not be reported as behind another router,
  // although IsNonPublicAddress is true for empty text. A port that wasn't opened leads to
  // forwarding advice, which says "this PC" when the local address is empty and asks for the
  // public address when that is empty.
  const Case cases[] = {
      {true, result(true, "11.0.0.2", ""), "192.168.1.5", "11.0.0.2",
       "Asking your router to open port 27360..."},
      {false, result(true, "100.64.12.34", ""), "192.168.1.5", "8.8.8.8",
       "Your router opened port 27360, but it sits behind another router or your provider's "
       "network, so friends over the internet probably can't reach you."},
      {false, result(true, "11.0.0.2", ""), "192.168.1.5", "11.0.0.2",
       "Port 27360 is open on your router: friends anywhere can join with this code."},
      {false, result(true, "", ""), "192.168.1.5", "",
       "Port 27360 is open on your router. Send friends your public IP address to join with."},
      {false, result(false, "11.0.0.2", ""), "192.168.1.5", "11.0.0.2",
       "For friends over the internet, forward TCP port 27360 to 192.168.1.5 on your router."},
      {false, result(false, "", kRouterNoAnswer), "192.168.1.5", "",
       "Your router didn't answer (UPnP may be turned off in its settings). For friends over the "
       "internet, forward TCP port 27360 to 192.168.1.5 on your router and send them your public "
       "IP address."},
      {false, std::nullopt, "", "",
       "For friends over the internet, forward TCP port 27360 to this PC on your router and send "
       "them your public IP address."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouterLine(27360, c.running, c.result, c.local, c.public_address), c.line);
  }
}

}  // namespace
}  // namespace reach
