/*
 * Writes values, queries and change lists as byte strings, building larger forms out of smaller
 * ones. A ChangeList keeps its entries already encoded, in one vector for each kind of change, and
 * Saved puts a header before the five counted groups. AuthorOf and NumberOf read that header back
 * at fixed offsets.
 */
#include "tests/client/Forms.h"

namespace client {

namespace {

enum Type : u8 { kI32 = 1, kU32 = 2, kString = 4 };
enum Tag : u32 { kAdd, kAddChild, kRemove, kModify, kComposite };

constexpr u32 kVersion = 1;
constexpr u32 kClientSource = 1;
constexpr u32 kAtEnd = 0xFFFFFFFF;
constexpr std::size_t kNumberOffset = 4;
// The version at 0, the number at 4, the empty string's zero count at 8 and kClientSource at 12
// put the source's ID at 16. A string that is not empty would move it.
constexpr std::size_t kSourceIDOffset = 16;

} // namespace

void Append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes Guid(const zcsID& id)
{
    // Data2 takes the low half so that it comes before Data3 in little-endian bytes.
    return Word(id.Data1) + Word(u32{id.Data3} << 16 | id.Data2) + Bytes(std::begin(id.Data4), std::end(id.Data4));
}

Bytes Units(std::string_view ascii)
{
    Bytes units;
    for (const u8 letter : ascii)
        Append(units, {letter, 0});
    return units;
}

Bytes String(std::string_view ascii)
{
    return Word(ascii.size()) + Units(ascii);
}

Bytes Many(const std::vector<Bytes>& items)
{
    Bytes bytes = Word(items.size());
    for (const Bytes& item : items)
        Append(bytes, item);
    return bytes;
}

Bytes I32Field(u32 attribute, i32 value)
{
    return Word(attribute) + Bytes{kI32} + Word(value);
}

Bytes U32Field(u32 attribute, u32 value)
{
    return Word(attribute) + Bytes{kU32} + Word(value);
}

Bytes StringField(u32 attribute, std::string_view ascii)
{
    return Word(attribute) + Bytes{kString} + String(ascii);
}

Bytes QueryFor(const zcsID& classID, const std::vector<Bytes>& conditions)
{
    return Word(kVersion) + Guid(classID) + Word(FALSE) + Word(0) + Many(conditions);
}

ChangeList& ChangeList::Add(const zcsID& id, const zcsID& classID)
{
    m_Added.push_back(Word(kAdd) + Guid(classID) + Guid(id) + Word(FALSE));
    return *this;
}

ChangeList& ChangeList::AddChild(const zcsID& id, const zcsID& parent, u32 attribute)
{
    m_AddedChildren.push_back(Word(kAddChild) + Guid(parent) + Guid(id) + Many({Word(attribute) + Word(kAtEnd)}));
    return *this;
}

ChangeList& ChangeList::Modify(const zcsID& id, const zcsID& classID, const std::vector<Bytes>& fields)
{
    m_Modified.push_back(Word(kModify) + Guid(id) + Guid(classID) + Word(S_OK) + Word(0) + Word(FALSE) + Many(fields));
    return *this;
}

ChangeList& ChangeList::Remove(const zcsID& id, const zcsID& classID)
{
    m_Removed.push_back(Word(kRemove) + Guid(id) + Guid(classID) + Word(S_OK));
    return *this;
}

ChangeList& ChangeList::Nest(const ChangeList& list)
{
    // The list is encoded here, so later changes to it do not reach this one.
    m_Nested.push_back(Word(kComposite) + list.Saved());
    return *this;
}

Bytes ChangeList::Saved() const
{
    const Bytes source = Word(kClientSource) + Guid({m_Author, 0, 0, {}}) + String("");
    // The groups come in this order whatever the order of the calls, so an object's Add precedes
    // its Modify.
    return Word(kVersion) + Word(m_Number) + String("") + source + Many(m_Added) + Many(m_AddedChildren) +
           Many(m_Modified) + Many(m_Removed) + Many(m_Nested);
}

u32 ChangeList::AuthorOf(const Bytes& saved)
{
    return WordAt(saved, kSourceIDOffset);
}

u32 ChangeList::NumberOf(const Bytes& saved)
{
    return WordAt(saved, kNumberOffset);
}

u32 WordAt(const Bytes& bytes, std::size_t offset)
{
    // The top byte is widened first, because 0x80 or more shifted by 24 would not fit a signed
    // int.
    return bytes.at(offset) | bytes.at(offset + 1) << 8 | bytes.at(offset + 2) << 16 | u32{bytes.at(offset + 3)} << 24;
}

} // namespace client
