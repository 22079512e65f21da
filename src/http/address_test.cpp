/*
 * Feeds literal addresses through the address check, with no name lookup involved. One list must
 * be refused and another must pass, and a last test covers a family that is not IP and a null
 * pointer.
 */
#include "http/address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace {

// Tries the text as IPv4, then as IPv6. Text that is neither records a failure, because the zeroed
// family would make is_local_address answer true and a mistyped entry in the refused list would
// pass.
bool local(const std::string& text) {
    sockaddr_storage storage{};
    if (inet_pton(AF_INET, text.c_str(), &reinterpret_cast<sockaddr_in*>(&storage)->sin_addr) == 1) {
        storage.ss_family = AF_INET;
    } else if (inet_pton(AF_INET6, text.c_str(), &reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr) == 1) {
        storage.ss_family = AF_INET6;
    } else {
        ADD_FAILURE() << "not an address: " << text;
    }
    return http::is_local_address(reinterpret_cast<const sockaddr*>(&storage));
}

TEST(AddressCheck, RefusesThisComputerAndLocalNetworksInEveryForm) {
    for (const char* refused : {
             "127.0.0.1", "127.255.1.2", "0.0.0.0", "0.1.2.3", "10.0.0.1", "100.64.0.1", "169.254.169.254", "172.16.0.1",
             "172.31.255.255", "192.168.1.1", "192.0.0.8", "198.18.0.1", "224.0.0.1", "239.255.255.250", "240.0.0.1",
             "255.255.255.255",
             "::", "::1", "::127.0.0.1", "::ffff:127.0.0.1", "::ffff:10.1.2.3", "::ffff:7f00:1", "64:ff9b::7f00:1",
             "2002:7f00:1::", "2002:c0a8:101::1", "fc00::1", "fd12:3456::1", "fe80::1", "febf::1", "fec0::1", "ff02::1",
         }) {
        EXPECT_TRUE(local(refused)) << refused;
    }
    for (const char* allowed : {"93.184.216.34", "1.1.1.1", "8.8.8.8", "172.32.0.1", "100.128.0.1", "192.169.0.1", "11.0.0.1",
                                "2606:4700:4700::1111", "2001:db8::1", "::ffff:93.184.216.34", "64:ff9b::808:808", "2002:808:808::"}) {
        EXPECT_FALSE(local(allowed)) << allowed;
    }
}

TEST(AddressCheck, RefusesAnUnknownFamilyAndNoAddress) {
    sockaddr unix_address{};
    unix_address.sa_family = AF_UNIX;
    EXPECT_TRUE(http::is_local_address(&unix_address));
    EXPECT_TRUE(http::is_local_address(nullptr));
}

}  // namespace
