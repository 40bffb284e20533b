#include "platform/store/Value.h"

#include "platform/store/Fault.h"
#include "source/Common/zcsOutputStream.h"

namespace zcsin {

Value Share(OwnedValue value)
{
    const auto owner = std::make_shared<OwnedValue>(std::move(value));
    return {owner, owner->Get()};
}

Value CopyValue(const _zcsValue& source)
{
    OwnedValue copy;
    Require(zcsCopyValue(&source, copy.Get()));
    return Share(std::move(copy));
}

Value ReferenceValue(const zcsID& target)
{
    _zcsReference reference{target, GUID_NULL, 0};
    return CopyValue(Borrow(zcsReferenceType, &_zcsValue::reference, &reference));
}

Value ReferenceArrayValue(const std::vector<_zcsReference>& references)
{
    return CopyValue(
        BorrowArray(zcsReferenceArrayType, &_zcsValue::referenceArray, references.size(), references.data()));
}

bool AreIdentical(const _zcsValue& a, const _zcsValue& b)
{
    CzcsOutputStream first;
    CzcsOutputStream second;
    Require(zcsSaveValue(&first, &a));
    Require(zcsSaveValue(&second, &b));
    return std::equal(first.Data(), first.Data() + first.Size(), second.Data(), second.Data() + second.Size());
}

std::span<const _zcsReference> ReferencesIn(const _zcsValue* value)
{
    if (value && value->type == zcsReferenceType && value->reference)
        return {value->reference, 1};
    if (value && value->type == zcsReferenceArrayType)
        return {value->referenceArray.begin(), value->referenceArray.end()};
    return {};
}

} // namespace zcsin
