/*
 * Shows a class as an object of the store, which can be asked for the types of its attributes and
 * saved to a stream. The base works on an entry made just for it, which bears the class's ID but
 * has the empty s_NoClass as its class. The object's own answers come from m_Class instead.
 */
#include "platform/store/Fault.h"
#include "platform/store/Object.h"
#include "platform/store/PersistedForm.h"
#include "platform/store/Unknown.h"

namespace zcsin {

namespace {

const Class s_NoClass{};

class AttributeDefinition final : public RefCounted<IzcsAttributeDefinition> {
public:
    explicit AttributeDefinition(_zcsAttributeType type) : m_Type(type) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override { return AnswerUnknown(this, iid, out); }

    HRESULT GetType(u32* type) override
    {
        if (!type)
            return E_POINTER;
        *type = m_Type;
        return S_OK;
    }

private:
    const _zcsAttributeType m_Type;
};

} // namespace

ClassObject::ClassObject(Store& store, const Class& shown)
    : Object(store, std::make_shared<Entry>(shown.id, s_NoClass, 0)), m_Class(shown)
{}

HRESULT ClassObject::GetAttributeDefinition(zcsAttributeID attribute, IzcsAttributeDefinition** definition)
{
    if (!definition)
        return E_POINTER;
    // An unknown ID sets the output to null as well as failing.
    const Attribute* found = m_Class.Find(attribute);
    *definition = found ? MakeRef<AttributeDefinition>(found->type).Detach() : nullptr;
    return found ? S_OK : E_INVALIDARG;
}

HRESULT ClassObject::Save(IzcsOutputStream* stream)
{
    return stream ? Guarded([&] { return SaveClass(m_Class, stream); }) : E_POINTER;
}

} // namespace zcsin
