// What clients export and import. ValueJson.h has the form of a value.
//
//     file   := {"objects": [object...]}
//     object := {"id": GUID text, "class": GUID text, "attributes": {name: value...}}
#pragma once

#include "platform/store/Entry.h"

namespace zcsin {

struct ImportedObject {
    zcsID classID;
    std::vector<Field> fields;
};

std::string FormatExchangeFile(const std::vector<Version>& objects);

/// Throws a Fault with ZCS_E_CLASS_NOT_FOUND, or with E_INVALIDARG for whatever else is wrong.
std::map<zcsID, ImportedObject> ParseExchangeFile(const std::string& text, const Dictionaries& dictionaries);

} // namespace zcsin
