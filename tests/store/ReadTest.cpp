/*
 * Commits change lists to an open store and reads the result back through object handles, class
 * objects, queries and enumerators. Many expectations compare the serialized bytes of an object or
 * a value, so they fix the persisted form as well as the getters. Handles and enumerators are
 * taken before later commits on purpose, to show which parts follow the store and which stay as
 * they were. The last tests give an enumerator a keeper that counts the bytes of removed objects,
 * and compare that count with the heap.
 */
#include "source/Common/zcsValue.h"
#include "tests/store/StoreTest.h"

#include <cmath>
#include <functional>
#include <malloc.h>
#include <optional>
#include <thread>

namespace {

using ReadTest = StoreTest;
using List = ClientList;

/// Through the getter of the type that the class gives.
Bytes Fetch(IzcsObject* object, zcsAttributeID attribute)
{
    // The saved form begins with the type byte and goes on with the payload, so comparing two
    // results checks the type as well as the value.
    OwnedValue value;
    CzcsOutputStream stream;
    EXPECT_TRUE(SUCCEEDED(zcsGetValue(object, attribute, value.Get())));
    zcsSaveValue(&stream, value.Get());
    return {stream.Data(), stream.Data() + stream.Size()};
}

// Values are read from object 1 and set on the empty object 4, whose whole form is then compared.
// A getter and a setter that err in matching ways are still caught, because the expected bytes do
// not come from either.
TEST_F(ReadTest, EveryTypePassesThroughItsGetterAndItsSetter)
{
    AddOneOfEachType();
    ASSERT_EQ(Commit(List().Add(4, kEverything)), S_OK);

    Bytes fields;
    for (const Bytes& expected : OneOfEachType()) {
        // The leading type byte doubles as the attribute ID, because the class Everything numbers
        // these attributes by their types.
        const zcsAttributeID attribute = expected[0];
        EXPECT_EQ(Fetch(Object(1).Get(), attribute), expected);

        OwnedValue value;
        zcsGetValue(Object(1).Get(), attribute, value.Get());
        EXPECT_EQ(zcsSetValue(Object(4).Get(), attribute, value.Get()), S_OK);
        Append(fields, Field(expected));
    }
    EXPECT_EQ(Form(Object(4)), GuidBytes(4) + GuidBytes(kEverything) + U32(4) + U32(13) + fields);
}

TEST_F(ReadTest, WhatIsNotSetOrNullReadsAsEmpty)
{
    // The values 0C and 0D carry FFFFFFFF where an array has its count, which makes them null.
    // They must read like the attributes that are not set at all.
    ASSERT_EQ(Commit(List().Add(1, kEverything).Set(1, {Hex("0C FFFFFFFF"), Hex("0D FFFFFFFF")})), S_OK);

    // Indexed by type less one: type 3 takes payloadSizes[2], so the expected bytes are 03 and
    // eight zeros. Strings, blobs and arrays read as a zero count of four bytes.
    const u32 payloadSizes[] = {4, 4, 8, 4, 16, 16, 4, 4, 4, 4, 4, 4, 4};
    for (u8 type = zcsI32Type; type <= zcsGuidArrayType; ++type)
        EXPECT_EQ(Fetch(Object(1).Get(), type), Bytes{type} + Bytes(payloadSizes[type - 1]));
}

TEST_F(ReadTest, AGetterKeepsToTheTypeAndToTheCapacity)
{
    AddOneOfEachType();
    // The 77 is a marker behind the capacity of one that is passed below; it must survive the
    // array getter.
    i32 numbers[] = {0, 77};
    u32 count = 0;

    // The first call names a string attribute and the second an ID that the class does not have;
    // both give the same error.
    EXPECT_EQ(Object(1)->GetI32(kName, numbers), E_INVALIDARG);
    EXPECT_EQ(Object(1)->GetI32(99, numbers), E_INVALIDARG);
    EXPECT_EQ(Object(1)->GetI32Array(zcsI32ArrayType, 1, numbers, &count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_THAT(numbers, testing::ElementsAre(1, 77));

    // Without a class the null entry keeps its place in the list as 0. A class filter drops it
    // along with children of other classes.
    EXPECT_EQ(Children(1), (Ids{3, 0, 2}));
    EXPECT_EQ(Children(1, kNode), (Ids{3, 2}));
    EXPECT_EQ(Children(1, kEverything), Ids{});
}

TEST_F(ReadTest, AHandleIsLiveAndOutlastsItsObjectAndItsStore)
{
    ASSERT_EQ(Commit(List().Add(1, kEverything)), S_OK);
    const RefPtr<IzcsObject> object = Object(1);
    // The handle was taken before this commit and still reads the new 5, so it follows the object
    // and is no copy of its state.
    ASSERT_EQ(Commit(List().Set(1, {I32Value(5)})), S_OK);
    EXPECT_EQ(I32Of(object), 5);

    // One commit sets 6, removes the object and adds another under the same ID. The old handle
    // does not attach itself to the newcomer, and it reads 5 afterwards, the last state that was
    // committed before the removal, not the 6 from within the list.
    ASSERT_EQ(Commit(List().Set(1, {I32Value(6)}).Remove(1).Then(List().Add(1, kEverything))), S_OK);
    EXPECT_EQ(object->SetI32(kI32, 7), ZCS_E_OBJECT_NOT_FOUND);
    Close();
    EXPECT_EQ(I32Of(object), 5);
}

TEST_F(ReadTest, ObjectsAreFoundByNumberAndSeveralAtOnce)
{
    ASSERT_EQ(Commit(List().Add(5).Add(6).Add(7).Then(List().Add(4))), S_OK);
    ASSERT_EQ(Commit(List().Remove(6)), S_OK);

    RefPtr<IzcsObject> found[4];
    // Numbers follow the order of adding: 5, 6, 7 and 4 got 1 to 4. Number 2 belonged to the
    // removed object 6 and is not given to another, while number 4 leads to the object with ID 4.
    EXPECT_EQ(Service<IzcsInternalStorage>()->GetObject(2, found[0].Out()), ZCS_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(Service<IzcsInternalStorage>()->GetObject(4, found[0].Out()), S_OK);
    EXPECT_EQ(NumberOf(found[0].Get()), 4u);

    const zcsID ids[] = {Id(7), Id(6), Id(5), Id(4)};
    const zcsID classIDs[] = {Id(kNode), Id(kNode), Id(kEverything), GUID_NULL};
    // All four pointers are written through the address of the first, which relies on a RefPtr
    // being laid out as one plain pointer. The call succeeds even though two entries stay null: 6
    // is removed, and 5 is not of the class Everything. GUID_NULL accepts an object of whatever
    // class.
    EXPECT_EQ(Service<IzcsFastStorage>()->GetObjects(4, ids, classIDs, found[0].Out()), S_OK);
    EXPECT_EQ(
        (Ids{NumberOf(found[0].Get()), NumberOf(found[1].Get()), NumberOf(found[2].Get()), NumberOf(found[3].Get())}),
        (Ids{7, 0, 0, 4}));
}

TEST_F(ReadTest, AClassIsPersistedWithItsAttributes)
{
    const zcsID ids[] = {Id(kNode), Id(0xEE)};
    RefPtr<IzcsObject> node;
    EXPECT_EQ(m_Store->GetClass(&ids[1], node.Out()), ZCS_E_CLASS_NOT_FOUND);
    ASSERT_EQ(m_Store->GetClass(&ids[0], node.Out()), S_OK);

    // The class ID and the dictionary ID come first, then the name as a count of UTF-16 units and
    // the units, then the count of attributes. An attribute is its ID, its type byte and its name:
    // 05000000 05 04000000 is ID 5, type 5 and a name of four units, "peer".
    EXPECT_EQ(Form(node), Hex("CB000000 0000 0000 0000000000000000  D2000000 0000 0000 0000000000000000"
                              "04000000 4E00 6F00 6400 6500  03000000"
                              "04000000 04 04000000 6E00 6100 6D00 6500"
                              "05000000 05 04000000 7000 6500 6500 7200"
                              "0C000000 0C 08000000 6300 6800 6900 6C00 6400 7200 6500 6E00"));
}

TEST_F(ReadTest, AQuerySelectsByAllOrAnyOfItsConditions)
{
    // Little-endian bytes give object 1 the F64 value -0.0 and object 2 a NaN. Object 3 has
    // nothing set, and object 4 has a matching name but the wrong class, so it must not turn up in
    // a result.
    ASSERT_EQ(Commit(List()
                         .Add(1, kEverything)
                         .Add(2, kEverything)
                         .Add(3, kEverything)
                         .Add(4)
                         .Set(1, {I32Value(1), StringValue(u"Pump"), Hex("03 0000000000000080"), ReferenceValue(4)})
                         .Set(2, {I32Value(2), StringValue(u"pump"), Hex("03 000000000000F87F"), Hex("02 09000000"),
                                  Hex("06") + GuidBytes(4)})
                         .Set(4, {StringValue(u"pump")})),
              S_OK);

    using Condition = std::function<HRESULT(IzcsQuery2&)>;
    const auto number = [](i32 value) { return [=](IzcsQuery2& query) { return query.AddI32Condition(kI32, value); }; };
    const auto real = [](double value) {
        return [=](IzcsQuery2& query) { return query.AddF64Condition(zcsF64Type, value); };
    };
    const auto guid = [](u32 attribute) {
        return [=, id = Id(4)](IzcsQuery2& query) { return query.AddGuidCondition(attribute, &id); };
    };
    const auto nine = [](IzcsQuery2& query) { return query.AddU32Condition(zcsU32Type, 9); };
    const auto anyCase = [](IzcsQuery2& query) { return query.AddStringCondition(kName, u"PUMP"); };
    const auto exact = [](IzcsQuery2& query) { return query.AddStringCondition2(kName, u"pump"); };

    // An unset attribute meets no condition: number(0) does not find object 3, although its getter
    // would read 0. Doubles compare by value, so 0.0 finds -0.0 and NAN finds nothing, not even
    // the stored NaN. A query without conditions selects the whole class in both modes.
    const struct {
        std::vector<Condition> conditions;
        Ids all;
        Ids any;
    } cases[] = {
        {{}, {1, 2, 3}, {1, 2, 3}},
        {{number(0)}, {}, {}},
        {{number(1), number(1)}, {1}, {1}},
        {{number(1), number(2)}, {}, {1, 2}},
        {{anyCase, nine}, {2}, {1, 2}},
        {{anyCase, exact}, {2}, {1, 2}},
        {{real(0.0)}, {1}, {1}},
        {{real(NAN)}, {}, {}},
        {{guid(zcsGuidType)}, {2}, {2}},
        {{guid(kPeer)}, {1}, {1}},
    };
    RefPtr<IzcsQuery> query;
    for (const auto& [conditions, all, any] : cases) {
        // Zero asks for all conditions and a nonzero value for any of them; 5 shows that the value
        // need not be 1.
        for (const i32 combine : {0, 5}) {
            ASSERT_EQ(m_Store->CreateQuery2(Id(kEverything), TRUE, combine, query.Out()), S_OK);
            for (const Condition& add : conditions)
                EXPECT_EQ(add(*As<IzcsQuery2>(query.Get())), S_OK);
            EXPECT_EQ(Select(query.Get()), combine ? any : all);
        }
    }
    // The query left over from the last pass is still usable here; it refuses a number condition
    // on a string attribute.
    EXPECT_EQ(query->AddI32Condition(kName, 1), E_INVALIDARG);
    EXPECT_EQ(m_Store->CreateQuery(Id(0xEE), 0, 0, query.Out()), ZCS_E_CLASS_NOT_FOUND);
}

TEST_F(ReadTest, AnEnumeratorIsASnapshotOfWhichObjectsInGuidOrder)
{
    // The IDs are added out of order and chosen to tell orderings apart. Comparing raw
    // little-endian bytes would put 0x100 before 2, and a signed comparison would put 0x80000000
    // first; the expected order is 2, 0x100, 0x80000000.
    ASSERT_EQ(Commit(List().Add(0x100).Then(List().Add(0x80000000)).Then(List().Add(2, kEverything))), S_OK);
    RefPtr<IzcsEnumID> ids;
    RefPtr<IzcsEnumObject> objects;
    ASSERT_EQ(m_Store->EnumObjectIDs2(nullptr, ids.Out()), S_OK);
    ASSERT_EQ(Service<IzcsFastStorage>()->EnumObjects(nullptr, objects.Out()), S_OK);
    // After the snapshot, the new object 1 must not appear and the removed 0x100 must stay in the
    // list of IDs, yet the new value of object 2 is seen through the object enumerator.
    ASSERT_EQ(Commit(List().Add(1).Set(2, {I32Value(4)}).Remove(0x100)), S_OK);

    RefPtr<IzcsObject> first;
    ASSERT_EQ(objects->Next(1, first.Out(), nullptr), S_OK);
    EXPECT_EQ(I32Of(first), 4);

    RefPtr<IzcsEnumID> clone;
    zcsID page[5];
    u32 fetched = 0;
    EXPECT_EQ(ids->Skip(1), S_OK);
    EXPECT_EQ(ids->Clone(clone.Out()), S_OK);
    EXPECT_EQ(ids->Next(5, page, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    // The position is already 3, and 3 + 0xFFFFFFFF wraps to 2 in 32 bits. The enumerator must
    // still report that it ran out.
    EXPECT_EQ(ids->Skip(0xFFFFFFFF), S_FALSE);
    EXPECT_EQ(Drain(*clone), (Ids{0x100, 0x80000000}));
    EXPECT_EQ(ids->Reset(), S_OK);

    Ids theirs;
    // Both threads draw from the same position, so an ID goes to one of them and none is lost or
    // given twice. The join must come before theirs is read.
    std::jthread other([&] { theirs = Drain(*ids); });
    Ids both = Drain(*ids);
    other.join();
    std::ranges::copy(theirs, std::back_inserter(both));
    EXPECT_THAT(both, testing::UnorderedElementsAre(2, 0x100, 0x80000000));
}

/// Pays for what an enumerator keeps, up to a limit, and tells when the last enumerator has let it go.
class Keeper final : public RefCounted<IzcsEnumKeeper> {
public:
    // The count and the flag belong to the test and are held by reference, so they must outlive
    // the last enumerator that holds the keeper.
    Keeper(u64 limit, u64& kept, bool& gone) : m_Limit(limit), m_Kept(kept), m_Gone(gone) {}
    ~Keeper() override { m_Gone = true; }

    HRESULT QueryInterface(const GUID& iid, void** out) override { return AnswerQuery<IzcsEnumKeeper>(this, iid, out); }

    HRESULT Keep(u64 bytes) override
    {
        // Subtracting from the limit avoids the overflow that m_Kept + bytes could have. The
        // difference cannot wrap, since m_Kept starts at 0 and grows only by amounts that fit.
        if (bytes > m_Limit - m_Kept)
            return E_FAIL;
        m_Kept += bytes;
        return S_OK;
    }

private:
    const u64 m_Limit;
    u64& m_Kept;
    bool& m_Gone;
};

TEST_F(ReadTest, AnObjectEnumeratorPaysForTheLastStateOfARemovedObjectOrSkipsIt)
{
    constexpr std::size_t kBlob = std::size_t{1} << 20;
    ASSERT_EQ(Commit(List().Add(6, kEverything).Add(7)), S_OK);

    struct Case {
        const char* keeper;
        std::optional<u64> limit; ///< none: no keeper at all
        bool keeps;
    };
    // The state of object 5 costs its blob of 1 MiB and a little more, so a limit of 2 MiB covers
    // it and a limit of exactly 1 MiB does not.
    for (const auto& [name, limit, keeps] :
         {Case{"rich", 2 * kBlob, true}, Case{"poor", kBlob, false}, Case{"none", std::nullopt, false}}) {
        SCOPED_TRACE(name);
        // Each pass ends with object 5 removed, so it can be added afresh here.
        ASSERT_EQ(Commit(List().Add(5, kEverything).Set(5, {BlobValue(kBlob)})), S_OK);
        const Bytes removedForm = Form(Object(5));
        // Declared before the enumerators, so that both variables are still there when the
        // keeper's destructor writes to them, even if an assertion leaves the test early.
        u64 kept = 0;
        bool gone = false;
        RefPtr<IzcsEnumObject> objects;
        RefPtr<IzcsEnumObject> clone;
        ASSERT_EQ(Service<IzcsFastStorage>()->EnumObjects(nullptr, objects.Out()), S_OK);
        if (limit) {
            // The temporary reference ends with this statement, which leaves the enumerators as
            // the keeper's owners and makes gone a sign of their end.
            ASSERT_EQ(As<IzcsEnumKeeping>(objects.Get())->SetKeeper(MakeRef<Keeper>(*limit, kept, gone).Get()), S_OK);
        }
        ASSERT_EQ(objects->Clone(clone.Out()), S_OK);

        // A replaced state is the table's, and reads as the latest; a removed one is the enumerator's alone.
        ASSERT_EQ(Commit(List().Set(6, {I32Value(8)})), S_OK);
        EXPECT_EQ(kept, 0u);
        ASSERT_EQ(Commit(List().Remove(5)), S_OK);
        EXPECT_EQ(kept > kBlob, keeps) << kept;

        u32 left = 0;
        // A request for no objects reports how many are left instead of how many were fetched.
        EXPECT_EQ(objects->Next(0, nullptr, &left), S_OK);
        EXPECT_EQ(left, keeps ? 3u : 2u);
        std::vector<RefPtr<IzcsObject>> page(3);
        u32 fetched = 0;
        EXPECT_EQ(objects->Next(3, page[0].Out(), &fetched), keeps ? S_OK : S_FALSE);
        ASSERT_EQ(fetched, left);
        if (keeps) {
            EXPECT_EQ(Form(page[0]), removedForm);
        }
        // In GUID order object 6 is second to last, before 7, whether or not 5 is still listed:
        // index 1 of three or index 0 of two.
        EXPECT_EQ(I32Of(page[fetched - 2]), 8);
        EXPECT_EQ(clone->Skip(keeps ? 2 : 1), S_OK);
        EXPECT_EQ(clone->Skip(1), S_FALSE) << "the clone shares what the enumerator let go";

        // The clone took over the keeper, so releasing the first enumerator alone must not end it.
        page.clear();
        objects.Reset();
        EXPECT_FALSE(gone);
        clone.Reset();
        EXPECT_EQ(gone, limit.has_value()) << "the keeper goes with the last enumerator, and with it the state";
    }

    // An object removed between the selection and the enumerator's making is skipped from the start.
    RefPtr<IzcsEnumObject> late;
    ASSERT_EQ(Commit(List().Add(5, kEverything)), S_OK);
    ASSERT_EQ(Service<IzcsFastStorage>()->EnumObjects(nullptr, late.Out()), S_OK);
    ASSERT_EQ(Commit(List().Remove(5)), S_OK);
    u32 left = 0;
    EXPECT_EQ(late->Next(0, nullptr, &left), S_OK);
    EXPECT_EQ(left, 2u);
}

TEST_F(ReadTest, AnObjectEnumeratorPaysForEveryBlockOfTheRemovedStateThatItKeeps)
{
    // Each text of a string array is a block of its own, which costs the heap several times its two bytes.
    constexpr u32 kTexts = 20000;
    // The value is the type byte 0B, the count and then a zero length for each text, so the array
    // holds 20000 empty strings.
    Bytes texts = Hex("0B") + U32(kTexts);
    for (u32 i = 0; i < kTexts; ++i)
        Append(texts, U32(0));
    ASSERT_EQ(Commit(List().Add(5, kEverything).Set(5, {texts})), S_OK);

    u64 kept = 0;
    bool gone = false;
    RefPtr<IzcsEnumObject> objects;
    ASSERT_EQ(Service<IzcsFastStorage>()->EnumObjects(nullptr, objects.Out()), S_OK);
    ASSERT_EQ(As<IzcsEnumKeeping>(objects.Get())->SetKeeper(MakeRef<Keeper>(u64{1} << 30, kept, gone).Get()), S_OK);
    ASSERT_EQ(Commit(List().Remove(5)), S_OK);
    // With 8-byte pointers this is 8 + 32 = 40 bytes a text, 800000 in all.
    EXPECT_GE(kept, kTexts * (sizeof(WCHAR*) + 4 * sizeof(void*))) << "a pointer and a block of four for each text";

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // What the heap gets back when the enumerator goes, beside the little that the enumerator itself was.
    const std::size_t held = mallinfo2().uordblks;
    // This is the last reference to the enumerator, so the kept state and the keeper go with it
    // and the drop in heap use can be measured.
    objects.Reset();
    ASSERT_TRUE(gone);
    const std::size_t freed = held - mallinfo2().uordblks;
    EXPECT_GT(freed, kTexts * sizeof(WCHAR*));
    // The count may exceed what the heap really gets back but must not fall short of it; 1024
    // bytes allow for the enumerator's own memory.
    EXPECT_LE(freed, kept + 1024) << kept << " bytes counted";
#endif
}

} // namespace
