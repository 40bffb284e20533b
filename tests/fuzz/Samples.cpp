/*
 * Builds the seeds that the fuzzers share: saved change lists and queries over a dictionary with
 * an attribute of each type. FirstList adds the two objects that the rest refer to, and the others
 * assume a store that holds them. Field lays out one attribute value, for lists and query
 * conditions alike.
 */
#include "tests/fuzz/Samples.h"

#include "source/Common/zcsValueTypes.h"

using namespace client;

namespace {

// 1.5 is 0x3FF8000000000000 as a double, stored here with its lowest byte first.
const Bytes kOneAndAHalf = Hex("00000000 0000f83f");

/// In that dictionary, an attribute's ID is the number of its type.
Bytes Field(_zcsAttributeType type, const Bytes& payload)
{
    // The type goes in twice: a type of 5 gives the word 5, then the byte 5, then the payload.
    return Word(type) + Bytes{static_cast<u8>(type)} + payload;
}

// An element of the reference array carries an ID, a class and a word, whereas the single
// reference is an ID alone.
std::vector<Bytes> FieldsOfEachType()
{
    return {Field(zcsI32Type, Word(-1)),
            Field(zcsU32Type, Word(2)),
            Field(zcsF64Type, kOneAndAHalf),
            Field(zcsStringType, String("Text")),
            Field(zcsReferenceType, Guid(kNode)),
            Field(zcsGuidType, Guid(kNode)),
            Field(zcsBlobType, Word(3) + Hex("010203")),
            Field(zcsI32ArrayType, Many({Word(1), Word(-2)})),
            Field(zcsU32ArrayType, Many({Word(3)})),
            Field(zcsF64ArrayType, Many({kOneAndAHalf})),
            Field(zcsStringArrayType, Many({String("a"), String("")})),
            Field(zcsReferenceArrayType, Many({Guid(kNode) + Guid(kNodeClass) + Word(0)})),
            Field(zcsGuidArrayType, Many({Guid(kNode)}))};
}

} // namespace

Bytes FirstList()
{
    // The values refer to kNode, so the same list adds it.
    return ChangeList()
        .Add(kEverything, kEverythingClass)
        .Add(kNode, kNodeClass)
        .Modify(kEverything, kEverythingClass, FieldsOfEachType())
        .Saved();
}

std::vector<Bytes> LaterLists()
{
    // Each list is meant to follow FirstList directly, not the list before it: the second and
    // third both bring in object 3, and the second and fourth both remove kNode.
    const zcsID child = ObjectID(3);
    const ChangeList naming = ChangeList().Modify(child, kNodeClass, {Field(zcsStringType, String("Child"))});
    const ChangeList removal = ChangeList().Remove(kNode, kNodeClass);
    return {ChangeList().Modify(kEverything, kEverythingClass, FieldsOfEachType()).Saved(),
            ChangeList().AddChild(child, kNode, kChildrenAttribute).Nest(naming).Nest(removal).Saved(),
            ChangeList().Add(child, kNodeClass).AddChild(ObjectID(4), kEverything, kReferenceAttribute).Saved(),
            removal.Saved()};
}

std::vector<Bytes> Queries()
{
    // The string condition has a word ahead of its text that a stored string lacks, and its text
    // differs in case from the stored "Text".
    return {QueryFor(kNodeClass),
            QueryFor(kEverythingClass,
                     {Field(zcsI32Type, Word(-1)), Field(zcsU32Type, Word(2)), Field(zcsF64Type, kOneAndAHalf),
                      Field(zcsStringType, Word(FALSE) + String("text")), Field(zcsGuidType, Guid(kNode))})};
}
