#pragma once

#include "ku/qlb/Mutex.h"
#include "source/Common/zcsStoreInterfaces.h"

#include <memory>

class CzcsRpcContext;

/// A client's cursor over the IDs or the objects that a query selected.
///
/// An enumerator and its clones share one cursor, and their calls take turns. One over objects answers
/// ZCS_E_NO_CONNECTION once its context is gone. Asking for the other kind of item gives E_UNEXPECTED.
class CzcsRpcEnum {
public:
    explicit CzcsRpcEnum(IzcsEnumID* ids);
    CzcsRpcEnum(IzcsEnumObject* objects, CzcsRpcContext* context);

    /// Both answer S_FALSE when fewer than `count` were left.
    HRESULT NextIDs(u32 count, GUID* ids, u32* fetched);
    HRESULT Next(u32 count, u32* fetched, u8** records, u32* size);

    /// How many items the store has yet to deliver; 0 when it does not say.
    u32 Left();

    HRESULT Skip(u32 count);
    HRESULT Reset();
    HRESULT Clone(std::unique_ptr<CzcsRpcEnum>& clone);

private:
    template <typename Body>
    HRESULT InTurn(Body body);

    /// `taken` counts the objects taken from the store's enumerator, delivered or not.
    HRESULT FetchRecords(CzcsRpcContext& context, u32 count, u32& taken, u32* fetched, u8** records, u32* size);
    /// Moves the store's enumerator back by that many.
    void StepBack(u32 taken);

    // Exactly one of the two is set.
    RefPtr<IzcsEnumID> m_IDs;
    RefPtr<IzcsEnumObject> m_Objects;

    std::weak_ptr<CzcsRpcContext> m_Context;
    std::shared_ptr<ku::qlb::Mutex> m_CursorLock = std::make_shared<ku::qlb::Mutex>();
};
