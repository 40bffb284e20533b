// Which kind each fault site must be, for the hooks of the unit tests and of the sweep.
//
//     site := kind '"' path '"' number
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

/// The sites that stand before a container grows, whose hook answer is ignored. Every other site is of the kind
/// "TestHookNT", and takes its allocation-failure path on a non-zero answer.
struct GrowthSites {
    std::string_view path;
    std::initializer_list<int> numbers;
};

inline const GrowthSites kGrowthSites[] = {
    {"source/Common/zcsOutputStream", {141, 170}},
    {"source/Common/zcsModifyObjectChange", {230, 241, 253, 478}},
    {"source/Common/zcsAddChildObjectChange", {188}},
    {"source/Common/zcsChangeList",
     {176, 212, 246, 277, 322, 355, 578, 583, 599, 1131, 1169, 1216, 1299, 1341, 1545, 1554, 1563, 1572, 1636}},
    {"./source/Servers/Out/Server/zcsRpcServer", {231, 1342, 1421, 1884}},
    {"./source/Servers/Out/Server/zcsRpcChangeRecorder", {30, 44}},
    {"source/Servers/Out/Server/zcsRpcNotifierQueue", {48}},
    {"source/Servers/Out/Server/zcsContextManager", {487, 736, 849}},
    {"platform/store/ExchangeFile", {30, 60}},
};

/// Empty when the site is of its kind, else what is wrong with it.
inline std::string WrongKind(std::string_view site)
{
    const std::size_t open = site.find('"');
    const std::size_t close = site.find('"', open + 1);
    if (close == site.npos)
        return "not a site: " + std::string(site);

    const std::string_view kind = site.substr(0, open);
    const std::string_view path = site.substr(open + 1, close - open - 1);
    const std::string number(site.substr(close + 1));
    const bool grows = std::ranges::any_of(kGrowthSites, [&](const GrowthSites& sites) {
        return sites.path == path && std::ranges::count(sites.numbers, std::atoi(number.c_str())) > 0;
    });
    const std::string_view expected = grows ? "TestHook" : "TestHookNT";
    return kind == expected ? "" : std::string(site) + " should be of the kind " + std::string(expected);
}
