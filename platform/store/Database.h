#pragma once

#include "ku/qlb/osdep/Compare.h"
#include "platform/store/ObjectTable.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace zcsin {

/// A caller's name of a group, which is found among folded names without folding a copy of it.
struct UnfoldedName {
    std::u16string_view text;
};

/// Folded names in their order, and a caller's name among them as if it were folded.
struct FoldedOrder {
    using is_transparent = void;

    bool operator()(const std::u16string& a, const std::u16string& b) const { return a < b; }
    bool operator()(const std::u16string& folded, UnfoldedName name) const { return Compare(folded, name.text) < 0; }
    bool operator()(UnfoldedName name, const std::u16string& folded) const { return Compare(folded, name.text) > 0; }

private:
    /// Folding a folded name again changes nothing, so both may be folded unit by unit.
    static int Compare(std::u16string_view folded, std::u16string_view name)
    {
        return ku::qlb::osdep::CompareNoCase(folded.data(), folded.data() + folded.size(), name.data(),
                                             name.data() + name.size());
    }
};

/// By the folded name of the group.
using ChangeNumbers = std::map<std::u16string, u32, FoldedOrder>;

/// A change number to put on disk.
struct GroupNumber {
    const std::u16string& folded;
    u32 number;
};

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
    /// dropped leave no row. So does the change number that the write raises, if any.
    virtual void Write(const std::vector<Revision>& revisions, std::optional<NeoID> lastNumber,
                       const GroupNumber* changeNumber) = 0;
};

/// Creates the file if there is none, and reads it into the empty `contents`. After a Fault every file is as it was.
std::unique_ptr<Database> OpenDatabase(const std::filesystem::path& file, const Dictionaries& dictionaries,
                                       Contents& contents);

} // namespace zcsin
