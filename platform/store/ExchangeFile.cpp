#include "platform/store/ExchangeFile.h"

#include "platform/store/Text.h"
#include "platform/store/ValueJson.h"

namespace zcsin {

namespace {

/// One line for each attribute, so that two exports compare well.
void AppendObject(const Entry& entry, const State& state, std::string& text)
{
    text += R"(  {"id": ")" + GuidText(entry.id) + R"(", "class": ")" + GuidText(entry.objectClass.id) +
            R"(", "attributes": {)";
    const char* separator = "\n    ";
    for (const Field& field : state) {
        text += std::exchange(separator, ",\n    ");
        text += Json(entry.objectClass.Find(field.attribute)->name).dump() + ": " + ValueToJson(*field.value).dump();
    }
    text += "}}";
}

ImportedObject ParseObject(const Json& json, const Dictionaries& dictionaries)
{
    const Class* objectClass = dictionaries.FindClass(Member(json, "class", ToGuid));
    if (!objectClass)
        throw Fault(ZCS_E_CLASS_NOT_FOUND, "there is no such class");

    ImportedObject object{objectClass->id, {}};
    for (const auto& [name, value] : Member(json, "attributes", ToObject)) {
        const auto named = objectClass->attributeIDs.find(name);
        if (named == objectClass->attributeIDs.end())
            ThrowMalformed("there is no such attribute");
        object.fields.push_back({named->second, ValueFromJson(objectClass->Find(named->second)->type, value)});
    }
    return object;
}

} // namespace

std::string FormatExchangeFile(const std::vector<Version>& objects)
{
    std::string text = R"({"objects": [)";
    const char* separator = "\n";
    for (const Version& object : objects) {
        text += std::exchange(separator, ",\n");
        AppendObject(*object.entry, *object.state, text);
    }
    text += "\n]}\n";
    return text;
}

std::map<zcsID, ImportedObject> ParseExchangeFile(const std::string& text, const Dictionaries& dictionaries)
{
    const Json json = ParseJson(text);
    std::map<zcsID, ImportedObject> objects;
    for (const Json& object : Member(json, "objects", ToArray)) {
        const zcsID id = Member(object, "id", ToGuid);
        if (!objects.emplace(id, ParseObject(object, dictionaries)).second)
            ThrowMalformed("two objects have the same ID");
    }
    return objects;
}

} // namespace zcsin
