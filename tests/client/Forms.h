// Values, queries and saved change lists as a client writes them, without the server's own code.
#pragma once

#include "source/Common/zcsTypes.h"
#include "tests/support/Pdus.h"

namespace client {

/// Of the sample dictionary.
constexpr zcsID kDeviceClass = zcsGuid("{000000C1-0000-0000-0000-000000000000}");
constexpr zcsID kChannelClass = zcsGuid("{000000C2-0000-0000-0000-000000000000}");
enum DeviceAttribute : u32 { kName = 1, kChannels, kSerialNumber, kSlot };

/// An ID that no class has.
constexpr zcsID ObjectID(u32 number)
{
    return {number, 1, 0, {}};
}

void Append(Bytes& bytes, const Bytes& more);

Bytes Guid(const zcsID& id);

/// UTF-16, with neither count nor terminator.
Bytes Units(std::string_view ascii);
Bytes String(std::string_view ascii);

/// The number of items, and the items.
Bytes Many(const std::vector<Bytes>& items);

// Attributes with their values.
Bytes I32Field(u32 attribute, i32 value);
Bytes U32Field(u32 attribute, u32 value);
Bytes StringField(u32 attribute, std::string_view ascii);

/// Matches the objects of the class that meet all of the conditions.
Bytes QueryFor(const zcsID& classID, const std::vector<Bytes>& conditions = {});

/// A query of an unknown version is no query, and matches every object.
inline const Bytes kNoQuery = Word(0);

class ChangeList {
public:
    /// The author goes into the change source's ID.
    explicit ChangeList(u32 author = 0, u32 number = 0) : m_Author(author), m_Number(number) {}

    ChangeList& Add(const zcsID& id, const zcsID& classID);
    ChangeList& AddChild(const zcsID& id, const zcsID& parent, u32 attribute);
    ChangeList& Modify(const zcsID& id, const zcsID& classID, const std::vector<Bytes>& fields);
    ChangeList& Remove(const zcsID& id, const zcsID& classID);
    ChangeList& Nest(const ChangeList& list);

    Bytes Saved() const;

    // These read a saved list that has no group name.
    static u32 AuthorOf(const Bytes& saved);
    static u32 NumberOf(const Bytes& saved);

private:
    u32 m_Author;
    u32 m_Number;
    std::vector<Bytes> m_Added, m_AddedChildren, m_Modified, m_Removed, m_Nested;
};

/// Throws when the word is not all there.
u32 WordAt(const Bytes& bytes, std::size_t offset);

} // namespace client
