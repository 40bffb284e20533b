#include "platform/host/Options.h"

#include <arpa/inet.h>

#include <charconv>
#include <optional>

namespace host {

namespace {

/// Sizes in bytes stay within 32 bits.
constexpr u32 kMostMiB = 4095;

/// One option, which takes its value from behind its '=' or else from the next word.
class Option {
public:
    Option(char**& word, char** end) : m_Word(word), m_End(end), m_Name(*word)
    {
        if (const std::size_t equals = m_Name.find('='); equals != m_Name.npos) {
            m_Value = m_Name.substr(equals + 1);
            m_Name.resize(equals);
        }
    }

    const std::string& Name() const { return m_Name; }
    bool IsFlag(std::string_view name) const { return m_Name == name && !m_Value; }

    const std::string& Text()
    {
        if (!m_Value && m_Word + 1 != m_End)
            m_Value = *++m_Word;
        if (!m_Value || m_Value->empty())
            throw BadOption(m_Name + " needs a value");
        return *m_Value;
    }

    u32 Number()
    {
        std::string_view digits = Text();
        const bool hexadecimal = digits.starts_with("0x") || digits.starts_with("0X");
        digits.remove_prefix(hexadecimal ? 2 : 0);

        u32 value = 0;
        const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value, hexadecimal ? 16 : 10);
        if (error != std::errc() || end != digits.end())
            Refuse("a number");
        return value;
    }

    u16 Port()
    {
        const u32 port = Number();
        if (port == 0 || port > 0xFFFF)
            Refuse("a port from 1 to 65535");
        return port;
    }

    u32 MiB()
    {
        const u32 count = Number();
        if (count == 0 || count > kMostMiB)
            Refuse("a number of MiB from 1 to " + std::to_string(kMostMiB));
        return count;
    }

    u32 Count()
    {
        const u32 count = Number();
        if (count == 0)
            Refuse("a number from 1");
        return count;
    }

    const std::string& Address()
    {
        if (in_addr address; inet_pton(AF_INET, Text().c_str(), &address) != 1)
            Refuse("an IPv4 address");
        return Text();
    }

private:
    [[noreturn]] void Refuse(const std::string& wanted)
    {
        throw BadOption(m_Name + ": '" + Text() + "' is not " + wanted);
    }

    char**& m_Word;
    char** m_End;
    std::string m_Name;
    std::optional<std::string> m_Value;
};

} // namespace

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (char** word = argv + 1; word < argv + argc; ++word) {
        Option option(word, argv + argc);
        if (option.IsFlag("--help"))
            options.action = Options::Action::ShowHelp;
        else if (option.IsFlag("--version"))
            options.action = Options::Action::ShowVersion;
        else if (option.Name() == "--root")
            options.root = std::filesystem::absolute(option.Text());
        else if (option.Name() == "--listen")
            options.listenAddress = option.Address();
        else if (option.Name() == "--bootstrap-port")
            options.bootstrapPort = option.Port();
        else if (option.Name() == "--rpc-port")
            options.rpcPort = option.Port();
        else if (option.Name() == "--notify-port")
            options.notifyPort = option.Port();
        else if (option.Name() == "--remote-access")
            options.remoteAccess = option.Number();
        else if (option.Name() == "--trace")
            options.traceMask = option.Number();
        else if (option.Name() == "--request-budget")
            options.requestBudgetMiB = option.MiB();
        else if (option.Name() == "--held-budget")
            options.heldBudgetMiB = option.MiB();
        else if (option.Name() == "--max-connections")
            options.maxConnections = option.Count();
        else if (option.Name() == "--memory-limit")
            options.memoryLimitMiB = option.MiB();
        else
            throw BadOption("unknown option '" + std::string(*word) + "'");
    }

    if (options.root.empty())
        options.root = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return options;
}

} // namespace host
