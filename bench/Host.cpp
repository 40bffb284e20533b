/*
 * Runs the installed server as a child process for one figure, and prepares the devices and commit
 * requests that the figures share. The constructor starts the program with its output on a pipe
 * and waits for the ready line, and the destructor stops it and deletes the database, so that the
 * next Host can use the same root.
 */
#include "bench/Host.h"

#include <fcntl.h>

#include <fstream>

using namespace client;
namespace fs = std::filesystem;

namespace bench {

namespace {

constexpr const char* kDatabase = "zcsin.db";
constexpr std::string_view kReady = "zcshost: ready";

/// What brings a device with a name and a serial number to kDeviceSize.
constexpr std::size_t kNameLength = 121;

} // namespace

Host::Host(const Root& root) : m_SystemFolder(root / "c/ku-rt/system")
{
    // Thrown from the constructor, so the destructor does not run and the store found here is not
    // deleted.
    if (fs::exists(m_SystemFolder / kDatabase))
        throw std::runtime_error(root.string() + " has a store already");

    int ends[2];
    // Close-on-exec keeps both ends out of the server. The copy that dup2 makes on standard output
    // does not inherit the flag and stays open.
    host::Require(pipe2(ends, O_CLOEXEC) == 0, "pipe");
    const vxhost::Descriptor output(ends[0]);
    {
        // Closed in the parent at the end of this block. Otherwise the read below would wait
        // forever for a server that died without a word; now it gets 0 bytes, and the empty line
        // fails the check.
        const vxhost::Descriptor input(ends[1]);
        const fs::path program = root / "bin/zcshost";
        m_Process.emplace([&] {
            dup2(input.Get(), STDOUT_FILENO);
            execl(program.c_str(), "zcshost", "--bootstrap-port", m_BootstrapPort.Text().c_str(), "--rpc-port",
                  m_RpcPort.Text().c_str(), "--notify-port", m_NotificationPort.Text().c_str(), nullptr);
            // Reached only if execl fails, as it does not return otherwise.
            host::Require(false, program);
        });
    }

    char line[256] = {};
    if (read(output.Get(), line, sizeof line - 1) < 0 || !std::string_view(line).starts_with(kReady))
        throw std::runtime_error("the server does not start");
}

Host::~Host()
{
    // Ends the server and waits for it, so that the database is no longer in use when it is
    // removed.
    m_Process.reset();
    std::error_code ignored;
    fs::remove(m_SystemFolder / kDatabase, ignored);
}

double Host::ResidentBytes() const
{
    double totalPages = 0;
    double residentPages = 0;
    // The first two fields of statm are the total and the resident size, both in pages.
    if (!(std::ifstream("/proc/" + std::to_string(m_Process->ID()) + "/statm") >> totalPages >> residentPages))
        throw std::runtime_error("the server's memory cannot be read");
    return residentPages * getpagesize();
}

void AddDevices(Client& client, int count)
{
    const std::vector<Bytes> fields = {StringField(kName, std::string(kNameLength, 'n')), U32Field(kSerialNumber, 0)};
    ChangeList list;
    for (int number = 1; number <= count; ++number)
        list.Add(ObjectID(number), kDeviceClass).Modify(ObjectID(number), kDeviceClass, fields);
    client.Commit(list);
    if (client.Read(ObjectID(count)).size() != kDeviceSize)
        throw std::runtime_error("a device does not have the size that the figures name");
}

SerialNumberCommits::SerialNumberCommits(Client& client, int count) : m_Client(client)
{
    // Shared by all instances, so that no two requests carry the same number: the first instance
    // gets 1 and 2, the next 3 and 4. AddDevices leaves 0, so the very first commit is a change
    // too.
    static u32 serialNumber = 0;
    for (Bytes& request : m_Requests) {
        const Bytes field = U32Field(kSerialNumber, ++serialNumber);
        ChangeList list;
        for (int number = 1; number <= count; ++number)
            list.Modify(ObjectID(number), kDeviceClass, {field});
        request = CommitChanges(client.user, list.Saved());
    }
}

} // namespace bench
