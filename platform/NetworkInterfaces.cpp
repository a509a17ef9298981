/*
 * Gathers what Linux knows about network interfaces: getifaddrs gives the addresses,
 * /sys/class/net gives names, indexes and kinds, and /proc/net gives the IPv6 flags and byte
 * counters. The three public functions stand alone and keep no state between calls. Address
 * listing takes a snapshot of the IPv6 flag table and joins it to the getifaddrs entries by
 * interface name and hexadecimal address. Interface listing and traffic totals both turn to sysfs
 * for an interface's kind, one to name it, the other to leave loopback out.
 */
#include "platform/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_addr.h>
#include <net/if_arp.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "platform/SystemFiles.h"

namespace vemo::platform {

namespace {

// IPv6 address flags of /proc/net/if_inet6 that make an address unsettled.
constexpr unsigned kUnsettledIPv6Flags = IFA_F_TENTATIVE | IFA_F_DADFAILED | IFA_F_DEPRECATED | IFA_F_TEMPORARY;

// The flags of each IPv6 address, keyed by interface name and the address's
// 32 hexadecimal digits.
struct IPv6Flags {
    std::string interfaceName;
    std::string hexAddress;
    unsigned flags = 0;
};

std::vector<IPv6Flags> ReadIPv6Flags()
{
    std::vector<IPv6Flags> result;
    std::string table;
    // Without the table the list stays empty, and ListInterfaceAddresses then leaves unsettledIPv6
    // false for each address.
    if (!ReadSystemFile("/proc/net/if_inet6", table))
        return result;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        // address index prefix scope flags name
        std::istringstream fields(line);
        IPv6Flags entry;
        std::string index, prefix, scope, flags;
        if (!(fields >> entry.hexAddress >> index >> prefix >> scope >> flags >> entry.interfaceName))
            continue;
        // The kernel writes the flags in hexadecimal without a 0x prefix, so base 16 is needed:
        // "c0" gives 192, whose 0x40 bit is IFA_F_TENTATIVE. Text that does not parse leaves 0, no
        // flag set.
        std::from_chars(flags.data(), flags.data() + flags.size(), entry.flags, 16);
        result.push_back(std::move(entry));
    }
    return result;
}

// Spells the 16 address bytes as the kernel does in its table, lower case and without colons, so
// that the texts compare equal: ::1 becomes 31 zeros and a 1.
std::string HexAddress(const in6_addr& address)
{
    std::string text;
    char digits[3];
    for (const unsigned char byte : address.s6_addr) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// The order of the checks matters: wireless cards, bridges and VLANs also carry the Ethernet
// hardware type, so the more telling signs are tried first and the number in the type file last.
std::string InterfaceType(const std::string& name)
{
    const std::string base = "/sys/class/net/" + name;
    std::vector<std::string> ignored;
    if (ListSystemFolder(base + "/wireless", ignored) || ListSystemFolder(base + "/phy80211", ignored))
        return "IEEE80211";
    std::string uevent;
    if (ReadSystemFile(base + "/uevent", uevent)) {
        std::istringstream lines(uevent);
        for (std::string line; std::getline(lines, line);) {
            if (line.compare(0, 8, "DEVTYPE=") == 0) {
                const std::string type = line.substr(8);
                return type == "wlan" ? "IEEE80211" : type;
            }
        }
    }
    std::string hardware;
    ReadSystemFileLine(base + "/type", hardware);
    if (hardware == std::to_string(ARPHRD_ETHER))
        return "Ethernet";
    if (hardware == std::to_string(ARPHRD_LOOPBACK))
        return "Loopback";
    return "ARPHRD_" + hardware;
}

bool IsLoopbackInterface(const std::string& name)
{
    std::string hardware;
    if (ReadSystemFileLine("/sys/class/net/" + name + "/type", hardware))
        return hardware == std::to_string(ARPHRD_LOOPBACK);
    // The type file could not be read, so the usual loopback name decides.
    return name == "lo";
}

}  // namespace

bool ListInterfaceAddresses(std::vector<InterfaceAddress>& addresses)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    const std::vector<IPv6Flags> flags = ReadIPv6Flags();
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs gives a null address for an interface that has none.
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr)
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        InterfaceAddress address;
        address.interfaceName = entry->ifa_name;
        address.ipv6 = family == AF_INET6;
        address.up = (entry->ifa_flags & IFF_UP) != 0;
        address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        address.pointToPoint = (entry->ifa_flags & IFF_POINTOPOINT) != 0;
        address.multicast = (entry->ifa_flags & IFF_MULTICAST) != 0;
        address.netmaskOfSameFamily = entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == family;
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ipv6) {
            const auto* ip = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            ::inet_ntop(AF_INET6, &ip->sin6_addr, text, sizeof text);
            const std::string hex = HexAddress(ip->sin6_addr);
            for (const IPv6Flags& known : flags) {
                // The name must match too, since the same link-local address may sit on several
                // interfaces. No match leaves the address settled.
                if (known.interfaceName == address.interfaceName && known.hexAddress == hex)
                    address.unsettledIPv6 = (known.flags & kUnsettledIPv6Flags) != 0;
            }
        } else {
            const auto* ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            ::inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text);
        }
        address.text = text;
        addresses.push_back(std::move(address));
    }
    ::freeifaddrs(list);
    return true;
}

bool ListNetworkInterfaces(std::vector<NetworkInterface>& interfaces)
{
    std::vector<std::string> names;
    if (!ListSystemFolder("/sys/class/net", names))
        return false;
    // Filled apart and sorted before it is appended, so entries the caller already holds keep
    // their place.
    std::vector<NetworkInterface> found;
    for (const std::string& name : names) {
        std::string index;
        if (!ReadSystemFileLine("/sys/class/net/" + name + "/ifindex", index))
            continue;  // not an interface folder
        NetworkInterface interface;
        interface.name = name;
        std::from_chars(index.data(), index.data() + index.size(), interface.index);
        interface.type = InterfaceType(name);
        found.push_back(std::move(interface));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const NetworkInterface& a, const NetworkInterface& b) { return a.index < b.index; });
    interfaces.insert(interfaces.end(), found.begin(), found.end());
    return true;
}

bool ReadTrafficTotals(std::uint64_t& received, std::uint64_t& sent)
{
    std::string table;
    if (!ReadSystemFile("/proc/net/dev", table))
        return false;
    received = 0;
    sent = 0;
    std::istringstream lines(table);
    // Set by any complete counter line, loopback included, so a machine with only a loopback
    // interface reports true with both totals 0.
    bool any = false;
    for (std::string line; std::getline(lines, line);) {
        // "  name: rxbytes rxpackets errs drop fifo frame compressed multicast txbytes ..."
        const size_t colon = line.find(':');
        // The two heading lines hold no colon and drop out here.
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Names are padded on the left with blanks, which would spoil the sysfs path
        // IsLoopbackInterface builds.
        name.erase(0, name.find_first_not_of(' '));
        std::istringstream fields(line.substr(colon + 1));
        // Received bytes come first and sent bytes ninth, so nine fields are read: "eth0: 1000 10
        // 0 0 0 0 0 0 500" adds 1000 and 500.
        std::uint64_t values[9] = {};
        bool complete = true;
        for (std::uint64_t& value : values) {
            if (!(fields >> value)) {
                complete = false;
                break;
            }
        }
        if (!complete)
            continue;
        any = true;
        if (IsLoopbackInterface(name))
            continue;
        received += values[0];
        sent += values[8];
    }
    return any;
}

}  // namespace vemo::platform
