// Owners for SQLite's handles. A failure throws a Fault with E_FAIL and SQLite's own words.
#pragma once

#include "platform/store/Fault.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <span>

namespace zcsin::sqlite {

// The exclusive lock keeps other writers out, and the log's index in memory.
constexpr const char* kSettings = "PRAGMA locking_mode = EXCLUSIVE;"
                                  "PRAGMA temp_store = MEMORY;"
                                  "PRAGMA synchronous = FULL;"
                                  "PRAGMA cache_size = -512;";

inline int Check(int code, sqlite3* connection)
{
    if (code == SQLITE_NOMEM)
        throw std::bad_alloc();
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw Fault(E_FAIL, sqlite3_errmsg(connection));
    return code;
}

/// For one thread at a time.
class Connection {
public:
    Connection(const std::filesystem::path& file, int flags)
    {
        sqlite3* opened = nullptr;
        const int code = sqlite3_open_v2(std::filesystem::absolute(file).c_str(), &opened,
                                         flags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        m_Handle.reset(opened);
        Check(code, opened);
    }

    sqlite3* Get() const { return m_Handle.get(); }

    void Execute(const char* statements) const { Check(Attempt(statements), Get()); }
    int Attempt(const char* statements) const { return sqlite3_exec(Get(), statements, nullptr, nullptr, nullptr); }

    /// Whether closing leaves the write-ahead log as it is, in place of folding it into the file.
    void KeepLogOnClose(bool keep) const
    {
        Check(sqlite3_db_config(Get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, int{keep}, nullptr), Get());
    }

private:
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> m_Handle{nullptr, sqlite3_close};
};

/// Must not outlive its connection.
class Statement {
public:
    Statement(const Connection& connection, const char* text) : m_Connection(connection.Get())
    {
        sqlite3_stmt* prepared = nullptr;
        Check(sqlite3_prepare_v2(m_Connection, text, -1, &prepared, nullptr), m_Connection);
        m_Handle.reset(prepared);
    }

    /// Runs a statement that yields no rows, and leaves it ready to run again.
    template <typename... Parameters>
    void Run(const Parameters&... parameters)
    {
        [[maybe_unused]] int index = 0;
        (Check(Bind(++index, parameters), m_Connection), ...);
        sqlite3_step(m_Handle.get());
        Check(sqlite3_reset(m_Handle.get()), m_Connection);
    }

    bool NextRow() { return Check(sqlite3_step(m_Handle.get()), m_Connection) == SQLITE_ROW; }

    i64 Integer(int column) const { return sqlite3_column_int64(m_Handle.get(), column); }

    /// Valid until the next row.
    std::span<const u8> Bytes(int column) const
    {
        const auto* bytes = static_cast<const u8*>(sqlite3_column_blob(m_Handle.get(), column));
        return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_Handle.get(), column))};
    }

private:
    int Bind(int index, i64 number) { return sqlite3_bind_int64(m_Handle.get(), index, number); }

    int Bind(int index, std::span<const u8> bytes)
    {
        return sqlite3_bind_blob64(m_Handle.get(), index, bytes.data(), bytes.size(), SQLITE_STATIC);
    }

    sqlite3* m_Connection;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> m_Handle{nullptr, sqlite3_finalize};
};

} // namespace zcsin::sqlite
