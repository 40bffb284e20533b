// Objects, values and lists for the change list's tests.
#pragma once

#include "source/Common/zcsChangeList.h"
#include "source/Common/zcsInputStream.h"
#include "source/Common/zcsOutputStream.h"
#include "tests/changes/Journal.h"
#include "tests/support/BareObject.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

using List = RefPtr<CzcsChangeList>;

constexpr zcsID ID(u32 number)
{
    return {number, 0, 0, {}};
}

/// An I32 or string value that borrows its payload, for use as an argument.
class Value {
public:
    explicit Value(i32 number) : m_Value{zcsI32Type, 0, {}} { m_Value.i32Value = number; }
    explicit Value(const WCHAR* text) : m_Value{zcsStringType, 0, {}} { m_Value.string = const_cast<WCHAR*>(text); }

    operator const _zcsValue*() const { return &m_Value; }

private:
    _zcsValue m_Value;
};

/// Fails a test that leaves a reference on one of its objects, or releases one too many.
class ChangesTest : public testing::Test {
protected:
    /// The object of class 12 that has this number for its ID.
    BareObject* Object(u32 number) { return &m_Objects.try_emplace(number, ID(number), &m_Class).first->second; }

    static List NewList(u32 source = 0, u32 kind = kClientSource, const WCHAR* name = nullptr)
    {
        return MakeRef<CzcsChangeList>(kind, ID(source), name);
    }

    List ListAdding(u32 number, u32 source = 0, u32 kind = kClientSource, const WCHAR* name = nullptr)
    {
        List list = NewList(source, kind, name);
        list->AppendAddObject(Object(number), FALSE);
        return list;
    }

    /// From source 100, it adds 1 and 2, adds 3 as a child, modifies 4 and 5, removes 6 and 7, and nests two lists
    /// that add 8 and 9.
    List FullList()
    {
        const _zcsChildPathEntry path[] = {{7, -1}, {8, 2}};
        List list = NewList(100);
        list->AppendChanges(ListAdding(8, 108).Get());
        list->AppendChanges(ListAdding(9, 109).Get());
        list->AppendRemoveObject(Object(7));
        list->AppendRemoveObject(Object(6));
        list->AppendModifyObject(Object(5), 1, Value(50), Value(51), FALSE);
        list->AppendModifyObject(Object(5), 2, nullptr, Value(u"text"), FALSE);
        list->AppendModifyObject(Object(4), 1, Value(40), Value(41), FALSE);
        list->AppendAddChildObject(Object(1), Object(3), 2, path);
        list->AppendAddObject(Object(2), FALSE);
        list->AppendAddObject(Object(1), 5);
        return list;
    }

    /// What applying the list does to a target, without the outermost bracket.
    static Lines Contents(const List& list)
    {
        Journal target;
        return list->ApplyChanges(&target) == S_FALSE ? Lines()
                                                      : Lines(target.lines.begin() + 1, target.lines.end() - 1);
    }

    static Bytes Saved(const List& list)
    {
        CzcsOutputStream stream;
        EXPECT_TRUE(SUCCEEDED(list->Save(&stream)));
        return {stream.Data(), stream.Data() + stream.Size()};
    }

    static HRESULT Load(const List& list, const Bytes& bytes)
    {
        CzcsInputStream stream;
        stream.SetBuffer(bytes.size(), bytes.data());
        return list->Load(&stream);
    }

    BareObject m_Class{ID(12), nullptr};

private:
    std::map<u32, BareObject> m_Objects;
};
