// Something to play change lists to, which writes every call down as a line.
#pragma once

#include "source/Common/zcsChange.h"
#include "source/Common/zcsValue.h"

#include <map>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

/// IDs and objects are written as their first number, a missing object or value as "-", an attribute as "id=value" or
/// "id=old>new".
class Journal : public Uncounted<IzcsChangeTarget, IzcsOptModsChangeTarget, IzcsChangeNotify, IzcsChangeNotifyByID,
                                 IzcsChangeDumper> {
public:
    // In call order, with the opening and closing lines included; ChangesTest::Contents cuts those
    // two off.
    Lines lines;

    /// The answer to a line that starts with the key. Any other gets S_OK.
    std::map<std::string, HRESULT> answers;

    // While false, every query gets E_NOINTERFACE, so a list has to manage with the interface it
    // was given.
    bool offersOptionalInterfaces = false;

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        if (!offersOptionalInterfaces)
            return E_NOINTERFACE;
        return AnswerQuery<IzcsOptModsChangeTarget, IzcsChangeNotifyByID>(this, iid, out);
    }

    HRESULT BeginChanges() override { return Note("begin"); }
    // Words are joined by single spaces: ID 1, class 12 and flag 5 give "add 1 class 12 flag 5".
    // Like the other Do methods, it leaves the object output unwritten, so the caller must have
    // initialised it.
    HRESULT DoAddObjectChange(zcsID classID, zcsID id, BOOL flag, IzcsObject**) override
    {
        return Note("add", id, "class", classID, "flag", flag);
    }
    HRESULT DoAddChildObjectChange(zcsID parentID, zcsID id, u32 length, const _zcsChildPathEntry* path,
                                   IzcsObject**) override
    {
        // Each step is added as "/attribute:value". Object 3 under parent 1, with steps 7, -1 and
        // 8, 2, gives "child 3 of 1/7:-1/8:2".
        std::string steps;
        for (u32 i = 0; i < length; ++i)
            steps += "/" + Text(path[i].attribute) + ":" + Text(path[i].value);
        return Note("child", id, "of", Text(parentID) + steps);
    }
    HRESULT DoRemoveObjectChange(zcsID id, zcsID classID, IzcsObject**) override
    {
        return Note("remove", id, "class", classID);
    }
    // oldValues is read here, not filled in, so it must be null or hold count values. Changing
    // attribute 1 of object 4 from 40 to 41 gives "modify 4 class 12 1=40>41".
    HRESULT DoModifyObjectChange(zcsID id, zcsID classID, u32 count, const zcsAttributeID* attributes,
                                 const _zcsValue* newValues, _zcsValue* oldValues, u32*, IzcsObject**) override
    {
        return Note("modify", id, "class", classID, Values(count, attributes, newValues, oldValues));
    }
    // The overload of the optional interface. It writes "doomed" or "staying" in place of the
    // attributes, so the line shows which overload was called.
    HRESULT DoModifyObjectChange(BOOL removed, const zcsID* id, const zcsID* classID, u32, const zcsAttributeID*,
                                 const _zcsValue*, _zcsValue*, u32*, IzcsObject**) override
    {
        return Note("modify", *id, "class", *classID, removed ? "doomed" : "staying");
    }
    HRESULT UndoAddObjectChange(IzcsObject* object, BOOL flag) override
    {
        return Note("undo add", object, "flag", flag);
    }
    HRESULT UndoRemoveObjectChange(IzcsObject* object) override { return Note("undo remove", object); }
    // Only old values arrive here, so they are written as plain "id=value".
    HRESULT UndoModifyObjectChange(IzcsObject* object, u32 count, const zcsAttributeID* attributes,
                                   const _zcsValue* oldValues) override
    {
        return Note("undo modify", object, Values(count, attributes, oldValues));
    }
    HRESULT EndChanges(HRESULT result) override { return End(result); }

    // Notifications open with "from" and close with "over", which sets them apart from the "begin"
    // and "end" of targets and dumpers.
    HRESULT NotifyBeginChange(zcsID source) override { return Note("from", source); }
    HRESULT NotifyAddObjectChange(IzcsObject* object) override { return Note("added", object); }
    HRESULT NotifyAddChildObjectChange(IzcsObject* child) override { return Note("added child", child); }
    HRESULT NotifyRemoveObjectChange(IzcsObject* object) override { return Note("removed", object); }
    // Begins with "removed ID", so an answer keyed "removed" applies to this call too.
    HRESULT NotifyRemoveObjectChangeByID(const zcsID* id, const zcsID* classID) override
    {
        return Note("removed ID", *id, "class", *classID);
    }
    HRESULT NotifyModifyObjectChange(IzcsObject* object, u32 count, const zcsAttributeID* attributes,
                                     const _zcsValue* values) override
    {
        return Note("modified", object, Values(count, attributes, values));
    }
    HRESULT NotifyEndChange(zcsID source) override { return Note("over", source); }

    HRESULT BeginDump() override { return Note("begin"); }
    // The object itself is not written, only its IDs, the source's ID and the last result as a
    // number.
    HRESULT DumpAddObject(_zcsChangeSource source, zcsID classID, zcsID id, IzcsObject*, HRESULT last) override
    {
        return Note("add", id, "class", classID, "from", source.id, "last", last);
    }
    HRESULT DumpRemoveObject(_zcsChangeSource source, zcsID classID, zcsID id, IzcsObject*, HRESULT last) override
    {
        return Note("remove", id, "class", classID, "from", source.id, "last", last);
    }
    HRESULT DumpModifyObject(_zcsChangeSource source, zcsID classID, zcsID id, IzcsObject*, u32 count,
                             const zcsAttributeID* attributes, const _zcsValue* oldValues, const _zcsValue* newValues,
                             u32 outValue, HRESULT last) override
    {
        // Written as signed, so an outValue of 0xFFFFFFFF reads as -1.
        return Note("modify", id, "class", classID, Values(count, attributes, newValues, oldValues), "out",
                    static_cast<i32>(outValue), "from", source.id, "last", last);
    }
    HRESULT EndDump(HRESULT result) override { return End(result); }

private:
    static std::string Text(const std::string& text) { return text; }
    static std::string Text(std::integral auto number) { return std::to_string(number); }
    // Only Data1 is written, so IDs that differ elsewhere look the same. The tests' ID() puts its
    // number there.
    static std::string Text(const zcsID& id) { return Text(id.Data1); }
    static std::string Text(IzcsObject* object) { return object ? Text(IDOf(*object)) : "-"; }
    // Any type other than string and I32 is written as "-", just like a missing value.
    static std::string Text(const _zcsValue& value)
    {
        if (value.type == zcsStringType)
            return ku::qlb::NarrowString(value.string).c_str();
        return value.type == zcsI32Type ? Text(value.i32Value) : "-";
    }

    // With old values, attribute 1 going from 50 to 51 and attribute 2 from nothing to "text" give
    // "1=50>51 2=->text". A count of 0 gives an empty text.
    static std::string Values(u32 count, const zcsAttributeID* attributes, const _zcsValue* values,
                              const _zcsValue* oldValues = nullptr)
    {
        std::string text;
        for (u32 i = 0; i < count; ++i) {
            text.append(i == 0 ? "" : " ").append(Text(attributes[i])).append("=");
            if (oldValues)
                text.append(Text(oldValues[i])).append(">");
            text.append(Text(values[i]));
        }
        return text;
    }

    // Records the line before looking for an answer, so a call that is told to fail still shows up
    // in the journal.
    HRESULT Note(std::string line, const auto&... words)
    {
        (line.append(" ").append(Text(words)), ...);
        lines.push_back(line);
        // The first matching key wins, and the map sorts a prefix before longer keys, so "add"
        // hides "add 2". "add" also matches "added" lines; "add " with a space does not.
        for (const auto& [start, answer] : answers) {
            if (line.starts_with(start))
                return answer;
        }
        return S_OK;
    }

    // Hands the incoming result back unless a configured answer differs from S_OK, so a configured
    // S_OK cannot hide a failure. S_FALSE is no failure: it writes "end" and is returned as it is.
    HRESULT End(HRESULT result)
    {
        const HRESULT answer = Note(FAILED(result) ? "end failed" : "end");
        return answer == S_OK ? result : answer;
    }
};
