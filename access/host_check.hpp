#pragma once
// Whether a request's Host header names this server.
//
// The administrator right by address trusts where a request comes from. A
// hostile page whose own name resolves to 127.0.0.1 (DNS rebinding) makes the
// installing PC's browser send requests from that address, but under the
// page's name; so the address right only holds for requests sent to a name
// or address of this server.
#include <string>
#include <string_view>
#include <vector>

#include "access/same_origin.hpp"

namespace lw {

// localhost (and names under .localhost, which browsers keep on the machine
// itself), any 127.x.y.z address and ::1.
bool is_loopback_host(std::string_view host);

// The host of a public address as an administrator typed it ("http://x:8090/",
// "x:8090" or "x"), lower-cased; "" when it names none.
std::string url_host(std::string_view url);

// The names under which colleagues reach this PC besides the loopback ones:
// the host name, its first label alone and with ".local" (the forms a
// Windows or mDNS network resolves), the LAN addresses and the host of the
// public address. All lower case; empty entries left out.
std::vector<std::string> own_host_names(std::string_view host_name, const std::vector<std::string>& lan_ips,
                                        std::string_view public_url);

// True when the host is a loopback name or address or one of the names.
// The port is not looked at: a forwarded port still reaches this server.
bool host_names_server(const HostPort& host, const std::vector<std::string>& names);

// This machine's host name, "" when the system gives none.
std::string machine_host_name();

}  // namespace lw
