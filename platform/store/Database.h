#pragma once

#include "platform/store/ObjectTable.h"

#include <filesystem>
#include <optional>

namespace zcsin {

/// By the folded name of the group.
using ChangeNumbers = std::map<std::u16string, u32>;

/// What outlives the process.
struct Contents {
    ObjectTable objects;
    NeoID lastNumber = 0; ///< the highest that an object ever had
    ChangeNumbers changeNumbers;
};

/// Where the store's contents are written through to. Any thread may call. A write is on disk when it returns; one
/// that fails throws a Fault and leaves no trace. Until that can be made sure of, every later write throws.
class Database {
public:
    virtual ~Database() = default;

    /// `lastNumber`, when more numbers were given out, goes with the revisions, as numbers that were given out and
    /// dropped leave no row. So do the change numbers that the write raises.
    virtual void Write(const std::vector<Revision>& revisions, std::optional<NeoID> lastNumber,
                       const ChangeNumbers& changeNumbers) = 0;
};

/// Creates the file if there is none, and reads it into the empty `contents`. After a Fault every file is as it was.
std::unique_ptr<Database> OpenDatabase(const std::filesystem::path& file, const Dictionaries& dictionaries,
                                       Contents& contents);

} // namespace zcsin
