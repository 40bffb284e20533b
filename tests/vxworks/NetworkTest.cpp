#include <ifLib.h>
#include <symLib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

template <typename Routine>
Routine* Find(const char* name)
{
    void* value = nullptr;
    SYM_TYPE type = 0;
    symFindByName(sysSymTbl, name, &value, &type);
    return reinterpret_cast<Routine*>(value);
}

TEST(Interfaces, TheFirstIsTheLoopback)
{
    char name[IF_NAME_LEN] = {};
    char address[INET_ADDR_LEN] = {};
    ASSERT_EQ(ifIndexToIfName(1, name), OK);
    ASSERT_EQ(ifAddrGet(name, address), OK);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(ifIndexToIfName(0, name), ERROR);
    EXPECT_EQ(ifAddrGet("no such", address), ERROR);
}

TEST(Adapters, AreThoseOfThisMachine)
{
    const auto count = Find<int(int)>("enetGetNetworkDeviceCount");
    const auto macAddress = Find<int(int, char*, int*)>("enetGetMACAddressByIndex");
    const auto address = Find<int(int, int, char*, int*, int, int*, int)>("enetGetIPAddressByIndex");
    ASSERT_TRUE(count && macAddress && address);

    char text[128] = {};
    int length = sizeof text;
    int flag = 0;
    EXPECT_LT(macAddress(count(0), text, &length), 0);
    EXPECT_LT(address(count(0), 0, text, &length, 0, &flag, 0), 0);

    if (!std::filesystem::exists("/sys/class/net/lo"))
        GTEST_SKIP() << "this machine does not list its adapters";
    std::multiset<std::string> expected;
    for (const auto& folder : std::filesystem::directory_iterator("/sys/class/net")) {
        std::string listed;
        std::ifstream(folder.path() / "address") >> listed;
        std::ranges::transform(listed, listed.begin(), toupper);
        if (listed.size() == 17 && folder.path().filename() != "lo")
            expected.insert(listed);
    }

    std::multiset<std::string> found;
    for (int index = 0; index < count(0); ++index)
        found.insert(macAddress(index, text, &length) < 0 ? "failed" : text);
    EXPECT_EQ(found, expected);
}

} // namespace
