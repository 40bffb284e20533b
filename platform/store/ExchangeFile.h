// What clients export and import. ValueJson.h has the form of a value.
//
//     file   := {"objects": [object...]}
//     object := {"id": GUID text, "class": GUID text, "attributes": {name: value...}}
#pragma once

#include "platform/store/BudgetCharge.h"
#include "platform/store/Entry.h"
#include "platform/store/Files.h"

#include <functional>
#include <span>

namespace zcsin {

struct ImportedObject {
    zcsID classID;
    std::vector<Field> fields;
};

/// Writes the objects to `out` one by one, and calls `written` with each one's index once it is written.
void WriteExchangeFile(std::span<const Version> objects, TextSink& out,
                       const std::function<void(std::size_t)>& written);

/// What a state holds on this machine, its values' blocks included.
std::size_t HeldSize(const State& state);

/// Reads and checks the whole file before it hands anything back. It holds the text of one object of the file at a
/// time beside what it has made of the others, and charges that to `charge` as it grows. Throws a Fault with
/// ZCS_E_CLASS_NOT_FOUND, with ZCS_E_BUSY when the budget runs out, or with E_INVALIDARG for whatever is wrong.
std::map<zcsID, ImportedObject> ReadExchangeFile(FileReader& file, const Dictionaries& dictionaries,
                                                 BudgetCharge& charge);

} // namespace zcsin
