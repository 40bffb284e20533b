/*
 * Times commits made through a running server beside a baseline, and returns the median of each. A
 * small commit goes up against the same-sized row written straight into SQLite, in this process or
 * behind a socket in a child; a large commit goes up against a smaller one on the same server. In
 * each figure a Host has to be up and its devices added before the first commit, and Interleave
 * then alternates the two sides.
 */
#include "bench/Host.h"

#include "platform/store/Files.h"
#include "platform/store/Sqlite.h"

using namespace client;

namespace bench {

namespace {

/// The rounds that warm up take both logs past their first checkpoint, after which the files no longer grow.
constexpr int kSmallRounds = 200;
// Interleave drops the first 200 / 10 = 20 rounds, so the warm-up is 20 * 60 = 1200 commits on
// each side. Lowering either constant shortens it.
constexpr int kCommitsInRound = 60;

// Two rounds warm up and 18 samples remain, each of a single commit.
constexpr int kLargeRounds = 20;

/// One row as large as a device, under the store's own settings.
class BareDatabase {
public:
    explicit BareDatabase(const std::filesystem::path& file) : m_Connection(Create(file)) {}

    void Commit()
    {
        // Consecutive updates must differ, or the row would be rewritten with what it holds
        // already. The byte wraps from 255 to 0, which is still a change.
        ++m_Form.back();
        m_Update.Run(std::span<const u8>(m_Form));
    }

private:
    static zcsin::sqlite::Connection Create(const std::filesystem::path& file)
    {
        zcsin::sqlite::Connection connection(file, SQLITE_OPEN_CREATE);
        connection.Execute(zcsin::sqlite::kSettings);
        // The row has to exist beforehand, since an UPDATE that matches nothing would write
        // nothing. It starts empty and takes its full size with the first Commit.
        connection.Execute("PRAGMA journal_mode = WAL;"
                           "CREATE TABLE objects (number INTEGER PRIMARY KEY, form BLOB NOT NULL);"
                           "INSERT INTO objects VALUES (1, x'')");
        return connection;
    }

    const zcsin::sqlite::Connection m_Connection;
    // Declared after the connection because preparing the statement needs the table that Create
    // makes, and because the statement has to be finalized before the connection closes.
    zcsin::sqlite::Statement m_Update{m_Connection, "UPDATE objects SET form = ?1 WHERE number = 1"};
    Bytes m_Form = Bytes(kDeviceSize);
};

struct OneDevice {
    // The body runs after all members are built. That is early enough for `commits`, whose
    // constructor only prepares requests and sends none.
    explicit OneDevice(const Root& root) : host(root) { AddDevices(writer, 1); }

    template <typename BareCommit>
    Medians Beside(BareCommit bareCommit)
    {
        return Interleave(
            kSmallRounds, [&] { return SecondsEach(kCommitsInRound, [&] { commits.Commit(); }); },
            [&] { return SecondsEach(kCommitsInRound, bareCommit); });
    }

    const Host host;
    Client writer = host.Connect("writer");
    SerialNumberCommits commits{writer, 1};
    // In the folder of the server's own store, so that both databases are written to the same
    // place. SQLite names the log by adding "-wal" to the name of the database.
    const zcsin::ScratchFile bareFile{host.SystemFolder() / "bare.db"};
    const zcsin::ScratchFile bareLog{host.SystemFolder() / "bare.db-wal"};
};

} // namespace

Medians TimeSmallCommit(const Root& root)
{
    OneDevice server(root);
    BareDatabase bare(server.bareFile.Path());
    return server.Beside([&] { bare.Commit(); });
}

Medians TimeSmallCommitOverTcp(const Root& root)
{
    OneDevice server(root);
    const Bytes request(server.commits.RequestSize());
    // One real commit shows how long the reply's parameters are. With the header added, the bare
    // exchange carries as many bytes each way as the server's.
    const Bytes reply(kResponseHeaderSize + server.commits.Commit().size());
    std::pair<Socket, Socket> ends = ReservedPort().ConnectPair();
    const Process bareServer([&] {
        // Opened in the child, because an SQLite connection must not be carried across a fork.
        BareDatabase bare(server.bareFile.Path());
        for (;;) {
            ends.second.Receive(request.size());
            bare.Commit();
            ends.second.Send(reply);
        }
    });
    return server.Beside([&] {
        ends.first.Send(request);
        ends.first.Receive(reply.size());
    });
}

Medians TimeLargeCommit(const Root& root, int objects, int fewer)
{
    const Host host(root);
    Client writer = host.Connect("writer");
    AddDevices(writer, objects);
    // The two objects draw different serial numbers, 1 and 2 here and 3 and 4 for the small one,
    // so a commit of either also changes what the other has just written.
    SerialNumberCommits large(writer, objects);
    SerialNumberCommits small(writer, fewer);
    const auto timeLarge = [&] { return Seconds([&] { large.Commit(); }); };
    const auto timeSmall = [&] {
        // The first pays for tidying the heap after the large one, and would flatter the ratio.
        small.Commit();
        return Seconds([&] { small.Commit(); });
    };
    return Interleave(kLargeRounds, timeLarge, timeSmall);
}

} // namespace bench
