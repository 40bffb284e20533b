#pragma once

#include "source/Common/zcsStoreServices.h"

/// The listener that the store holds in place of a context, which is not counted. It does not keep its target alive.
class CzcsChangeListNotifier final : public RefCounted<IzcsChangeListNotifier> {
public:
    explicit CzcsChangeListNotifier(IzcsChangeListNotifier* target) : m_Target(target) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        return AnswerQuery<IzcsChangeListNotifier>(this, iid, out);
    }

    HRESULT NotifyChanges(IzcsChangeList* changes) override { return m_Target->NotifyChanges(changes); }

private:
    IzcsChangeListNotifier* m_Target;
};
