// The requests that select objects. A query's bytes, in the form of zcsQuery.h, go straight into a query of the store.

#include "source/Servers/Out/Server/zcsRpcServer.h"

#include "source/Common/zcsInputStream.h"
#include "source/Common/zcsQuery.h"
#include "source/Servers/Out/Server/zcsEnumKeeper.h"
#include "source/Servers/Out/Server/zcsRpcEnum.h"

namespace {

template <typename Number>
HRESULT AddNumberCondition(IzcsInputStream& stream, HRESULT (IzcsInputStream::*read)(Number*), IzcsQuery& query,
                           HRESULT (IzcsQuery::*add)(zcsAttributeID, Number), zcsAttributeID attribute)
{
    Number value;
    ZCS_RETURN_IF_FAILED((stream.*read)(&value));
    return (query.*add)(attribute, value);
}

HRESULT AddStringCondition(IzcsInputStream& stream, IzcsQuery& query, zcsAttributeID attribute)
{
    BOOL firstForm;
    AllocPtr<WCHAR> text;
    ZCS_RETURN_IF_FAILED(stream.ReadI32(&firstForm));
    ZCS_RETURN_IF_FAILED(stream.ReadString(text.Out()));
    if (firstForm)
        return query.AddStringCondition(attribute, text.Get());

    RefPtr<IzcsQuery2> query2;
    return SUCCEEDED(Query(&query, query2)) ? query2->AddStringCondition2(attribute, text.Get()) : S_OK;
}

HRESULT AddGuidCondition(IzcsInputStream& stream, IzcsQuery& query, zcsAttributeID attribute)
{
    GUID value;
    ZCS_RETURN_IF_FAILED(stream.ReadGuid(&value));
    return query.AddGuidCondition(attribute, &value);
}

HRESULT AddCondition(IzcsInputStream& stream, IzcsQuery& query)
{
    zcsAttributeID attribute;
    _zcsAttributeType type;
    ZCS_RETURN_IF_FAILED(stream.ReadAttributeID(&attribute));
    ZCS_RETURN_IF_FAILED(stream.ReadAttributeType(&type));

    switch (type) {
    case zcsI32Type:
        return AddNumberCondition(stream, &IzcsInputStream::ReadI32, query, &IzcsQuery::AddI32Condition, attribute);
    case zcsU32Type:
        return AddNumberCondition(stream, &IzcsInputStream::ReadU32, query, &IzcsQuery::AddU32Condition, attribute);
    case zcsF64Type:
        return AddNumberCondition(stream, &IzcsInputStream::ReadF64, query, &IzcsQuery::AddF64Condition, attribute);
    case zcsStringType:
        return AddStringCondition(stream, query, attribute);
    case zcsGuidType:
        return AddGuidCondition(stream, query, attribute);
    default:
        return S_OK; // carries no value, and selects nothing out
    }
}

} // namespace

HRESULT CzcsRpcContext::ParseQuery(BOOL secondForm, u32 size, const u8* data, IzcsConfiguration* configuration,
                                   RefPtr<IzcsQuery>& query)
{
    CzcsInputStream stream;
    stream.SetBuffer(size, data);

    i32 version;
    ZCS_RETURN_IF_FAILED(stream.ReadI32(&version));
    if (version != kQueryVersion)
        return S_OK;

    zcsID classID;
    i32 flag;
    i32 combine;
    u32 count;
    ZCS_RETURN_IF_FAILED(stream.ReadGuid(&classID));
    ZCS_RETURN_IF_FAILED(stream.ReadI32(&flag));
    ZCS_RETURN_IF_FAILED(stream.ReadI32(&combine));
    ZCS_RETURN_IF_FAILED(stream.ReadU32(&count));
    if (classID == GUID_NULL)
        return S_OK;

    const auto create = secondForm ? &IzcsConfiguration::CreateQuery2 : &IzcsConfiguration::CreateQuery;
    ZCS_RETURN_IF_FAILED(Obtained((configuration->*create)(classID, flag, combine, query.Out()), query));
    for (u32 i = 0; i < count; ++i)
        ZCS_RETURN_IF_FAILED(AddCondition(stream, *query));
    return S_OK;
}

HRESULT CzcsRpcContext::SelectObjects(IzcsQuery* query, RefPtr<IzcsEnumObject>& objects)
{
    RefPtr<IzcsFastStorage> storage;
    ZCS_RETURN_IF_FAILED(QueryStore(storage));
    return Obtained(storage->EnumObjects(query, objects.Out()), objects);
}

HRESULT CzcsRpcContext::Enum(u32 /*identity*/, BOOL secondForm, BOOL idsOnly, u32 querySize, const u8* queryData,
                             std::unique_ptr<CzcsRpcEnum>& enumerator)
{
    static constexpr AllocationSite kIDEnumeratorSite{kFile, 1207};
    static constexpr AllocationSite kObjectEnumeratorSite{kFile, 1224};

    enumerator.reset();
    return Serve("HRESULT CzcsRpcContext::Enum(u32, BOOL, BOOL, u32, unsigned char*, CzcsRpcEnum*&)", [&] {
        RefPtr<IzcsQuery> query;
        ZCS_RETURN_IF_FAILED(ParseQuery(secondForm, querySize, queryData, m_Configuration.Get(), query));

        if (idsOnly) {
            const auto select = secondForm ? &IzcsConfiguration::EnumObjectIDs2 : &IzcsConfiguration::EnumObjectIDs;
            RefPtr<IzcsEnumID> ids;
            ZCS_RETURN_IF_FAILED(Obtained((m_Configuration.Get()->*select)(query.Get(), ids.Out()), ids));
            enumerator = kIDEnumeratorSite.New<CzcsRpcEnum>(ids.Get());
        } else {
            RefPtr<IzcsEnumObject> objects;
            ZCS_RETURN_IF_FAILED(SelectObjects(query.Get(), objects));
            // An object removed from now on may live only for this enumerator, which then counts it as its own.
            if (RefPtr<IzcsEnumKeeping> keeping; SUCCEEDED(Query(objects.Get(), keeping)))
                ZCS_RETURN_IF_FAILED(keeping->SetKeeper(MakeRef<CzcsEnumKeeper>(Holdings()).Get()));
            enumerator = kObjectEnumeratorSite.New<CzcsRpcEnum>(objects.Get(), this);
        }
        return S_OK;
    });
}

HRESULT CzcsRpcContext::EnumObjects(u32 identity, u32 querySize, const u8* queryData, u32* count, u8** buffer,
                                    u32* size)
{
    *count = 0;
    *buffer = nullptr;
    *size = 0;
    return ServeUnlessBusy(
        "HRESULT CzcsRpcContext::EnumObjects(u32, u32, unsigned char*, u32*, unsigned char**, u32*)", [&] {
            XUser user;
            ZCS_RETURN_IF_FAILED(GetUser(identity, user));

            RefPtr<IzcsQuery> query;
            ZCS_RETURN_IF_FAILED(ParseQuery(/*secondForm=*/TRUE, querySize, queryData, m_Configuration.Get(), query));

            const XStoreLock storeLock(*this, user);
            RefPtr<IzcsEnumObject> objects;
            ZCS_RETURN_IF_FAILED(SelectObjects(query.Get(), objects));
            return SerializeEnumToBuffer(objects.Get(), count, buffer, size);
        });
}
