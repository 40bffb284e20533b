#pragma once

#include "source/Common/zcsUnknown.h"

namespace zcsin {

/// The QueryInterface of an object whose one interface has no identifier.
inline HRESULT AnswerUnknown(IUnknown* self, const GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = iid == IID_IUnknown ? zcsAddRef(self) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
}

} // namespace zcsin
