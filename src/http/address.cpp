#include "http/address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace http {
namespace {

bool in(std::uint32_t address, std::uint32_t network, int bits) {
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (address & mask) == (network & mask);
}

constexpr std::uint32_t v4(int a, int b, int c, int d) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | std::uint32_t(d);
}

std::uint32_t v4_at(std::span<const std::uint8_t, 16> b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
}

bool zero(std::span<const std::uint8_t, 16> b, std::size_t from, std::size_t to) {
    return std::all_of(b.begin() + from, b.begin() + to, [](std::uint8_t x) { return x == 0; });
}

}  // namespace

bool is_local_ipv4(std::uint32_t a) {
    return in(a, v4(0, 0, 0, 0), 8)          // "this network", the unspecified address among them
           || in(a, v4(10, 0, 0, 0), 8)      // private
           || in(a, v4(100, 64, 0, 0), 10)   // shared (carrier-grade NAT)
           || in(a, v4(127, 0, 0, 0), 8)     // loopback
           || in(a, v4(169, 254, 0, 0), 16)  // link-local
           || in(a, v4(172, 16, 0, 0), 12)   // private
           || in(a, v4(192, 0, 0, 0), 24)    // protocol assignments
           || in(a, v4(192, 168, 0, 0), 16)  // private
           || in(a, v4(198, 18, 0, 0), 15)   // benchmarking
           || in(a, v4(224, 0, 0, 0), 4)     // multicast
           || in(a, v4(240, 0, 0, 0), 4);    // reserved, the broadcast address among them
}

bool is_local_ipv6(std::span<const std::uint8_t, 16> b) {
    // ::, ::1 and the old IPv4-compatible ::a.b.c.d: none is a public peer.
    if (zero(b, 0, 12)) return true;
    // ::ffff:a.b.c.d, an IPv4 address in IPv6 form.
    if (zero(b, 0, 10) && b[10] == 0xff && b[11] == 0xff) return is_local_ipv4(v4_at(b, 12));
    // 64:ff9b::a.b.c.d, IPv4 through NAT64.
    if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b && zero(b, 4, 12)) return is_local_ipv4(v4_at(b, 12));
    // 2002:AABB:CCDD::, 6to4 carrying a.b.c.d.
    if (b[0] == 0x20 && b[1] == 0x02) return is_local_ipv4(v4_at(b, 2));
    if ((b[0] & 0xfe) == 0xfc) return true;                   // unique-local fc00::/7
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return true;   // link-local fe80::/10
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return true;   // site-local fec0::/10
    if (b[0] == 0xff) return true;                            // multicast
    return false;
}

bool is_local_address(const sockaddr* address) {
    if (!address) return true;
    if (address->sa_family == AF_INET) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
        return is_local_ipv4(ntohl(in4->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return is_local_ipv6(std::span<const std::uint8_t, 16>(in6->sin6_addr.s6_addr, 16));
    }
    return true;
}

}  // namespace http
