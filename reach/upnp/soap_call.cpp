#include "reach/upnp/soap_call.h"

#include "reach/upnp/http_request.h"

namespace reach {

std::string SoapEnvelope(const std::string& service_type, const std::string& action,
                         const std::string& arguments) {
  return "<?xml version=\"1.0\"?>\r\n"
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
         "<s:Body><u:" +
         action + " xmlns:u=\"" + service_type + "\">" + arguments + "</u:" + action +
         "></s:Body></s:Envelope>";
}

std::string SoapHeaders(const std::string& service_type, const std::string& action) {
  return "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" + service_type + "#" +
         action + "\"\r\n";
}

int SoapCall(const GatewayService& service, const std::string& action, const std::string& arguments,
             std::string* response) {
  HttpUrl target;
  target.host = service.host;
  target.port = service.port;
  target.path = service.control_path;
  target.valid = true;
  return HttpRequest(target, "POST", SoapHeaders(service.service_type, action),
                     SoapEnvelope(service.service_type, action, arguments), response);
}

}  // namespace reach
