#include "source/Common/zcsChange.h"

HRESULT ChangedObject::Init(IzcsObject* changed, HRESULT* classIDResult)
{
    object = RefPtr(changed);
    id = IDOf(*changed);

    RefPtr<IzcsObject> classObject;
    const HRESULT lookup = Obtained(changed->GetClass(classObject.Out()), classObject);
    ZCS_RETURN_IF_FAILED(lookup);

    const HRESULT answer = classObject->GetID(&classID);
    if (classIDResult)
        *classIDResult = answer;
    return lookup;
}
