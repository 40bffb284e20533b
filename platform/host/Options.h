#pragma once

#include "ku/qlb/Types.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace host {

extern const char* const kUsage;

struct Options {
    enum class Action { Serve, ShowVersion, ShowHelp };

    Action action = Action::Serve;
    std::filesystem::path root; ///< absolute
    std::string listenAddress = "127.0.0.1";
    u16 bootstrapPort = 7310;
    u16 rpcPort = 7311;
    u16 notifyPort = 7312;
    u32 remoteAccess = 1;
    u32 traceMask = 0x03;
    u32 requestBudgetMiB = 256;
    u32 heldBudgetMiB = 128;
    u32 maxConnections = 1024;
    u32 memoryLimitMiB = 1024;
};

struct BadOption : std::runtime_error {
    using runtime_error::runtime_error;
};

/// Takes both "--name value" and "--name=value". Throws BadOption.
Options ParseOptions(int argc, char** argv);

} // namespace host
