// SOAP 1.1 actions on the router's WAN connection service.
#pragma once

#include <string>

#include "reach/upnp/gateway_service.h"

namespace reach {

// The request body for one action; arguments are the argument elements, already written.
std::string SoapEnvelope(const std::string& service_type, const std::string& action,
                         const std::string& arguments);
// The header lines that go with it.
std::string SoapHeaders(const std::string& service_type, const std::string& action);

// POSTs the action to the service's control URL. The HTTP status, 0 when none; *response is
// filled whenever a reply came.
int SoapCall(const GatewayService& service, const std::string& action, const std::string& arguments,
             std::string* response);

}  // namespace reach
