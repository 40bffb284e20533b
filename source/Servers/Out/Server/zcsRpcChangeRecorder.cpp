/*
 * Appends every object reported as added, child objects included, to one vector that the caller
 * owns, so the vector's order is the order of the reports. Both notifications share Record and
 * differ only in the signature and the growth site they hand it.
 */
#include "source/Servers/Out/Server/zcsRpcChangeRecorder.h"

#include "source/Common/zcsOutOfMemory.h"

namespace {

constexpr const char* kFile = "./source/Servers/Out/Server/zcsRpcChangeRecorder";
constexpr GrowthSite kAddSite{kFile, 30};
constexpr GrowthSite kAddChildSite{kFile, 44};

HRESULT Record(const char* signature, const GrowthSite& site, IzcsObject* object, CzcsRpcChangeRecorder::Objects& added)
{
    // Growing the vector can throw std::bad_alloc, which has to leave this interface as an
    // HRESULT.
    return CatchOutOfMemory(signature, [&] {
        site.Pass();
        added.push_back(RefPtr(object));
        return S_OK;
    });
}

} // namespace

HRESULT CzcsRpcChangeRecorder::QueryInterface(const GUID& /*iid*/, void** out)
{
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CzcsRpcChangeRecorder::NotifyAddObjectChange(IzcsObject* object)
{
    return Record("virtual HRESULT CzcsRpcChangeRecorder::NotifyAddObjectChange(IzcsObject*)", kAddSite, object,
                  m_Added);
}

HRESULT CzcsRpcChangeRecorder::NotifyAddChildObjectChange(IzcsObject* child)
{
    return Record("virtual HRESULT CzcsRpcChangeRecorder::NotifyAddChildObjectChange(IzcsObject*)", kAddChildSite,
                  child, m_Added);
}
