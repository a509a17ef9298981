#pragma once
// The network interfaces of the machine: their addresses, their kinds and
// their traffic counters.

#include <cstdint>
#include <string>
#include <vector>

namespace vemo::platform {

// One address of an interface, as the system lists them.
struct InterfaceAddress {
    std::string interfaceName;
    bool ipv6 = false;
    std::string text;  // numeric form, without a scope
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
    bool multicast = false;
    bool netmaskOfSameFamily = false;
    // An IPv6 address that is not (or no longer) fit for use: still being
    // checked for duplicates, found duplicated, deprecated, or temporary.
    bool unsettledIPv6 = false;
};
// The IPv4 and IPv6 addresses of every interface in the system's order; false
// when the list cannot be read.
bool ListInterfaceAddresses(std::vector<InterfaceAddress>& addresses);

// A network interface of the system, with its kind: "IEEE80211" for
// wireless, "Ethernet", "Loopback", else the kernel's device type ("bond",
// "vlan", "bridge", ...) or "ARPHRD_" and the hardware type number.
struct NetworkInterface {
    std::string name;
    std::string type;
    int index = 0;
};
// The interfaces in the order of their indexes; false when they cannot be
// read.
bool ListNetworkInterfaces(std::vector<NetworkInterface>& interfaces);

// Bytes received and sent by every interface but the loopback ones since the
// system started; false when the counters cannot be read.
bool ReadTrafficTotals(std::uint64_t& received, std::uint64_t& sent);

}  // namespace vemo::platform
