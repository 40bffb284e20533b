/*
 * Writes objects and classes field by field to a binary stream, and reads objects back. SaveObject
 * and LoadObject must agree on the order of the fields, since nothing in the bytes names them.
 * Reading trusts neither the bytes nor their fit: LoadObject looks up the class first, and
 * LoadState then holds each attribute against it.
 */
#include "platform/store/PersistedForm.h"

#include "platform/store/Fault.h"
#include "platform/store/Text.h"
#include "source/Common/zcsInputStream.h"

namespace zcsin {

namespace {

constexpr const char* kDamaged = "an object is damaged";

[[noreturn]] void ThrowMisfit(const zcsID& object, const std::string& what)
{
    ThrowMalformed("object " + GuidText(object) + " has " + what + ", which no dictionary declares");
}

State LoadState(CzcsInputStream& stream, const Entry& entry)
{
    u32 count;
    Require(stream.ReadU32(&count), kDamaged);

    State state;
    // The count sets no memory aside beforehand, so one too large for the bytes ends at a failed
    // read.
    while (state.size() < count) {
        zcsAttributeID attribute;
        OwnedValue value;
        Require(stream.ReadAttributeID(&attribute), kDamaged);
        Require(zcsLoadValue(&stream, value.Get()), kDamaged);
        // Strictly ascending, so duplicates fail too: after 3 and 5, both a 4 and a second 5 are
        // refused.
        if (!state.empty() && attribute <= state.back().attribute)
            ThrowMalformed(kDamaged);
        if (!entry.objectClass.Has(attribute, value->type))
            ThrowMisfit(entry.id, "attribute " + std::to_string(attribute) + " of type " + std::to_string(value->type));
        state.push_back({attribute, Share(std::move(value))});
    }
    return state;
}

} // namespace

HRESULT SaveObject(const Entry& entry, const State& state, IzcsOutputStream* stream)
{
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(entry.id));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(entry.objectClass.id));
    ZCS_RETURN_IF_FAILED(stream->WriteI32(entry.number));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(state.size()));
    // Written in the state's own order without sorting, so the state must already ascend by
    // attribute, or LoadState will refuse it.
    for (const Field& field : state) {
        ZCS_RETURN_IF_FAILED(stream->WriteAttributeID(field.attribute));
        ZCS_RETURN_IF_FAILED(zcsSaveValue(stream, field.value.get()));
    }
    return S_OK;
}

HRESULT SaveClass(const Class& saved, IzcsOutputStream* stream)
{
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(saved.id));
    ZCS_RETURN_IF_FAILED(stream->WriteGuid(saved.dictionary));
    ZCS_RETURN_IF_FAILED(stream->WriteString(FromUtf8(saved.name).c_str()));
    ZCS_RETURN_IF_FAILED(stream->WriteU32(saved.attributes.size()));
    for (const auto& [id, attribute] : saved.attributes) {
        ZCS_RETURN_IF_FAILED(stream->WriteAttributeID(id));
        ZCS_RETURN_IF_FAILED(stream->WriteAttributeType(attribute.type));
        ZCS_RETURN_IF_FAILED(stream->WriteString(FromUtf8(attribute.name).c_str()));
    }
    return S_OK;
}

Version LoadObject(std::span<const u8> bytes, const Dictionaries& dictionaries)
{
    CzcsInputStream stream;
    stream.SetBuffer(bytes.size(), bytes.data());

    zcsID id;
    zcsID classID;
    NeoID number;
    Require(stream.ReadGuid(&id), kDamaged);
    Require(stream.ReadGuid(&classID), kDamaged);
    Require(stream.ReadI32(&number), kDamaged);
    const Class* objectClass = dictionaries.FindClass(classID);
    if (!objectClass)
        ThrowMisfit(id, "class " + GuidText(classID));

    const auto entry = std::make_shared<Entry>(id, *objectClass, number);
    // The entry comes first, because LoadState needs its class for the check and its ID for the
    // message.
    const auto state = std::make_shared<State>(LoadState(stream, *entry));
    // Catches a count that is too small: 1 before two stored attributes reads well but leaves the
    // second one over.
    if (stream.Remaining() != 0)
        ThrowMalformed(kDamaged);
    return {entry, state};
}

} // namespace zcsin
