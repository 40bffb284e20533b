//     objects         := number, the object's persisted form
//     change_numbers  := the group's folded name as a String of the binary stream format, number
//     sqlite_sequence := "objects", the last object number given out, also to objects that were never written

#include "platform/store/Database.h"
#include "platform/store/Files.h"
#include "platform/store/PersistedForm.h"
#include "platform/store/Sqlite.h"
#include "source/Common/zcsAlloc.h"
#include "source/Common/zcsInputStream.h"
#include "source/Common/zcsOutputStream.h"

#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace zcsin {

namespace {

using sqlite::Connection;
using sqlite::kSettings;
using sqlite::Statement;

constexpr const char* kSchema = "CREATE TABLE objects (number INTEGER PRIMARY KEY AUTOINCREMENT, form BLOB NOT NULL);"
                                "CREATE TABLE change_numbers (name BLOB PRIMARY KEY, number INTEGER NOT NULL);";

constexpr i64 kFormat = 1;
constexpr const char* kWriteFormat = "PRAGMA user_version = 1";

fs::path Beside(fs::path file, const char* suffix)
{
    return file += suffix;
}

std::span<const u8> BytesOf(const CzcsOutputStream& stream)
{
    return {stream.Data(), stream.Size()};
}

/// The file appears complete or not at all, so an empty one is known to be damaged.
void Create(const fs::path& file)
{
    const ScratchFile scratch(Beside(file, ".new"));
    fs::remove(scratch.Path());
    {
        const Connection connection(scratch.Path(), SQLITE_OPEN_CREATE);
        for (const char* statements : {kSettings, "PRAGMA journal_mode = OFF; BEGIN", kSchema, kWriteFormat,
                                       "COMMIT; PRAGMA journal_mode = WAL"})
            connection.Execute(statements);
    }
    fs::remove(Beside(file, "-wal")); // it belonged to a database that was deleted
    MoveIntoPlace(scratch.Path(), file);
}

i64 ReadNumber(const Connection& connection, const char* query)
{
    Statement row(connection, query);
    return row.NextRow() ? row.Integer(0) : 0;
}

/// Writes nothing, also when it is closed.
Connection OpenChecked(const fs::path& file)
{
    if (!fs::is_regular_file(file) || fs::is_empty(file))
        ThrowMalformed("file is not a database");

    Connection connection(file, 0);
    connection.KeepLogOnClose(fs::exists(Beside(file, "-wal")));
    connection.Execute(kSettings);
    if (ReadNumber(connection, "PRAGMA user_version") != kFormat)
        ThrowMalformed("not a database of this store");
    if (ReadNumber(connection, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'") != 0)
        ThrowMalformed("database disk image is malformed");
    return connection;
}

void ReadObjects(const Connection& connection, const Dictionaries& dictionaries, Contents& contents)
{
    const i64 lastNumber = ReadNumber(connection, "SELECT seq FROM sqlite_sequence WHERE name = 'objects'");
    if (lastNumber < 0 || !std::in_range<NeoID>(lastNumber))
        ThrowMalformed("the last object number is damaged");
    contents.lastNumber = static_cast<NeoID>(lastNumber);

    std::vector<Version> objects;
    for (Statement row(connection, "SELECT number, form FROM objects"); row.NextRow();) {
        objects.push_back(LoadObject(row.Bytes(1), dictionaries));
        const NeoID number = objects.back().entry->number;
        if (number != row.Integer(0) || number <= 0 || number > lastNumber)
            ThrowMalformed("an object's number is damaged");
    }
    contents.objects.Restore(objects);
}

void ReadChangeNumbers(const Connection& connection, ChangeNumbers& numbers)
{
    for (Statement row(connection, "SELECT name, number FROM change_numbers"); row.NextRow();) {
        const std::span<const u8> bytes = row.Bytes(0);
        CzcsInputStream stream;
        stream.SetBuffer(bytes.size(), bytes.data());
        AllocPtr<WCHAR> group;
        Require(stream.ReadString(group.Out()), "a group's name is damaged");
        numbers[group.Get()] = static_cast<u32>(row.Integer(1));
    }
}

class SqliteDatabase final : public Database {
public:
    SqliteDatabase(const fs::path& file, const Dictionaries& dictionaries, Contents& contents)
        : m_File(file), m_Connection(OpenChecked(file))
    {
        ReadObjects(m_Connection, dictionaries, contents);
        ReadChangeNumbers(m_Connection, contents.changeNumbers);

        // A copy made with SQLite's own tools may have lost the mode.
        m_Connection.Execute("PRAGMA journal_mode = WAL");
        m_Connection.KeepLogOnClose(false);
    }

    void Write(const std::vector<Revision>& revisions, std::optional<NeoID> lastNumber,
               const GroupNumber* changeNumber) override
    {
        Transact([&] {
            if (lastNumber) {
                m_AddLastNumber.Run(*lastNumber);
                m_SetLastNumber.Run(*lastNumber);
            }
            CzcsOutputStream form;
            for (const Revision& revision : revisions) {
                if (revision.kind == Revision::kRemoved) {
                    m_Delete.Run(revision.entry->number);
                    continue;
                }
                form.Clear();
                Require(SaveObject(*revision.entry, *revision.state, &form));
                (revision.kind == Revision::kAdded ? m_Insert : m_Update).Run(revision.entry->number, BytesOf(form));
            }
            if (changeNumber) {
                CzcsOutputStream name;
                name.Reserve(sizeof(u32) + changeNumber->folded.size() * sizeof(WCHAR));
                Require(name.WriteString(changeNumber->folded.c_str()));
                m_SetChangeNumber.Run(BytesOf(name), changeNumber->number);
            }
        });
    }

private:
    template <typename Body>
    void Transact(Body body)
    {
        const std::scoped_lock guard(m_Lock);
        if (!Settled()) {
            const std::string text = m_File + ": " + kRefusal;
            RtLog_listLog(0, E_FAIL, 0, text.c_str(), "void zcsin::SqliteDatabase::Transact(Body)");
            throw Fault(E_FAIL, kRefusal);
        }
        bool committing = false;
        try {
            m_Begin.Run();
            body();
            committing = true;
            m_Commit.Run();
        } catch (const std::exception& error) {
            m_Connection.Attempt("ROLLBACK");
            // A commit that fails may have reached the log whole, as when its sync fails, and recovery would find it
            // there. Until it is written over, any later write could be the one that makes recovery find it. What fails
            // before the commit leaves nothing in the log that recovery would take.
            m_Doubtful = committing && !WriteOver();
            TraceFault(m_File + ": " + error.what());
            throw;
        }
    }

    /// Whether the log is known to hold no failed commit, after trying again to write over one that it may hold.
    bool Settled()
    {
        if (m_Doubtful)
            m_Doubtful = !WriteOver();
        return !m_Doubtful;
    }

    /// Writes a commit of its own where the failed one began, and is true once that is on disk.
    bool WriteOver() const
    {
        return sqlite3_get_autocommit(m_Connection.Get()) != 0 && m_Connection.Attempt(kWriteFormat) == SQLITE_OK;
    }

    static constexpr const char* kRefusal = "a failed write may come back, so nothing is written until it is written "
                                            "over";

    const std::string m_File;
    std::mutex m_Lock;
    bool m_Doubtful = false; // whether a failed commit may lie whole in the log; guarded by m_Lock
    Connection m_Connection; // guarded by m_Lock, and so are its statements
    Statement m_Begin{m_Connection, "BEGIN"};
    Statement m_Commit{m_Connection, "COMMIT"};
    Statement m_Insert{m_Connection, "INSERT INTO objects (number, form) VALUES (?1, ?2)"};
    Statement m_Update{m_Connection, "UPDATE objects SET form = ?2 WHERE number = ?1"};
    Statement m_Delete{m_Connection, "DELETE FROM objects WHERE number = ?1"};
    Statement m_AddLastNumber{m_Connection, "INSERT INTO sqlite_sequence (name, seq) SELECT 'objects', ?1 "
                                            "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'objects')"};
    Statement m_SetLastNumber{m_Connection, "UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'objects'"};
    Statement m_SetChangeNumber{m_Connection, "INSERT INTO change_numbers (name, number) VALUES (?1, ?2) "
                                              "ON CONFLICT (name) DO UPDATE SET number = ?2"};
};

} // namespace

std::unique_ptr<Database> OpenDatabase(const fs::path& file, const Dictionaries& dictionaries, Contents& contents)
{
    return Within(file, [&] {
        if (!fs::exists(fs::symlink_status(file)))
            Create(file);
        return std::make_unique<SqliteDatabase>(file, dictionaries, contents);
    });
}

} // namespace zcsin
