#pragma once
// Which network addresses the page's requests may reach: the public internet only, never this
// computer or a network it is on.

#include <sys/socket.h>

#include <cstdint>
#include <span>

namespace http {

// Whether a connection to `address` would reach this computer or a local network: loopback,
// private, shared, link-local, unique-local, site-local, multicast, broadcast, reserved or
// unspecified, in IPv4, IPv6 and the IPv6 forms that carry an IPv4 address (mapped, compatible,
// NAT64 and 6to4). Any other family is refused too.
bool is_local_address(const sockaddr* address);

// Whether the host may connect to `address` for the page or its web views: not a local one (a test
// build also lets its loopback test servers through).
bool may_connect(const sockaddr* address);

bool is_local_ipv4(std::uint32_t host_order);
bool is_local_ipv6(std::span<const std::uint8_t, 16> bytes);

}  // namespace http
