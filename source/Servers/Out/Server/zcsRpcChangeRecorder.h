#pragma once

#include "ku/qlb/Vector.h"
#include "source/Common/zcsChangeInterfaces.h"

/// Collects the objects that the lists reported to it add, in order and with repeats. It lives on its user's stack.
class CzcsRpcChangeRecorder final : public Uncounted<IzcsChangeNotify> {
public:
    using Objects = ku::qlb::Vector<RefPtr<IzcsObject>>;

    explicit CzcsRpcChangeRecorder(Objects& added) : m_Added(added) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT NotifyAddObjectChange(IzcsObject* object) override;
    HRESULT NotifyAddChildObjectChange(IzcsObject* child) override;

    HRESULT NotifyBeginChange(zcsID) override { return S_OK; }
    HRESULT NotifyRemoveObjectChange(IzcsObject*) override { return S_OK; }
    HRESULT NotifyModifyObjectChange(IzcsObject*, u32, const zcsAttributeID*, const _zcsValue*) override
    {
        return S_OK;
    }
    HRESULT NotifyEndChange(zcsID) override { return S_OK; }

private:
    Objects& m_Added;
};
