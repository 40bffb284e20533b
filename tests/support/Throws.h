#pragma once

#include <gtest/gtest.h>

#include <string>

/// "file:line" of the library exception that `action` throws, or "" when it returns. Any other exception passes.
template <typename Expected, typename Action>
std::string ThrowSite(Action action)
try {
    action();
    return "";
} catch (const Expected& error) {
    return (error.file() ? error.file() : "") + (':' + std::to_string(error.line()));
}

#define EXPECT_THROW_AT(statement, Expected, site) EXPECT_EQ(ThrowSite<Expected>([&] { statement; }), site)
