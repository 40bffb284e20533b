//     dictionary := {"id": GUID, "version": I32, "revision": I32, "classes": [class...]}
//     class      := {"id": GUID, "name": text, "attributes": [attribute...]}
//     attribute  := {"id": U32, "name": text, "type": short name, "childClass": GUID}      childClass is optional

#include "platform/store/Dictionaries.h"

#include "platform/store/Files.h"
#include "platform/store/Json.h"
#include "platform/store/Text.h"
#include "platform/store/Value.h"
#include "source/Common/zcsTypeNames.h"

#include <set>

namespace fs = std::filesystem;

namespace zcsin {

namespace {

// Tries each number from zcsI32Type to zcsGuidArrayType, both included, until its short name
// equals the text. A type outside that range cannot be named in a dictionary.
_zcsAttributeType ToType(const Json& json)
{
    const std::u16string name = FromUtf8(ToText(json));
    for (u32 number = zcsI32Type; number <= zcsGuidArrayType; ++number) {
        if (const auto type = static_cast<_zcsAttributeType>(number); name == zcsTypeToShortName(type))
            return type;
    }
    ThrowMalformed("there is no type " + json.dump());
}

// Refuses the null GUID because it has a meaning of its own here: no child class in an attribute,
// and no dictionary in the host class.
zcsID ToID(const Json& json)
{
    const zcsID id = ToGuid(json);
    if (id == GUID_NULL)
        ThrowMalformed("the null GUID is no ID");
    return id;
}

void AddAttribute(Class& owner, zcsAttributeID id, const Attribute& attribute)
{
    if (attribute.childClass != GUID_NULL && !RefersToObjects(attribute.type))
        ThrowMalformed("attribute " + attribute.name + " has a child class and holds no references");
    // The two maps must mirror each other, one by ID and one by name. A repeated ID stops before
    // the name is entered, but the throw abandons the whole class anyway.
    if (!owner.attributes.emplace(id, attribute).second || !owner.attributeIDs.emplace(attribute.name, id).second)
        ThrowMalformed("attribute " + attribute.name + " repeats an ID or a name");
}

Class ReadClass(const Json& json, const zcsID& dictionary)
{
    Class read{Member(json, "id", ToID), dictionary, Member(json, "name", ToText), {}, {}};
    Within("class " + read.name, [&] {
        for (const Json& attribute : Member(json, "attributes", ToArray)) {
            // Leaving the member out is the only way to say that there is no child class, as ToID
            // rejects a null GUID that is written out.
            const zcsID childClass =
                attribute.contains("childClass") ? Member(attribute, "childClass", ToID) : GUID_NULL;
            AddAttribute(read, Member(attribute, "id", ToInteger<zcsAttributeID>),
                         {Member(attribute, "name", ToText), Member(attribute, "type", ToType), childClass});
        }
    });
    return read;
}

// The one class that comes from no file. Its dictionary is GUID_NULL, which no file can claim,
// since a dictionary's ID passes through ToID too.
Class HostClass()
{
    Class host{kHostClassID, GUID_NULL, "Host", {}, {}};
    AddAttribute(host, kHostNameAttribute, {"name", zcsStringType, GUID_NULL});
    return host;
}

// The set sorts the paths, so files are read in the same order whatever order the directory gives
// them in. A folder that does not exist counts as an empty one.
std::set<fs::path> DictionaryFiles(const fs::path& folder)
{
    std::set<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".json")
            files.insert(entry.path());
    }
    if (error && error != std::errc::no_such_file_or_directory)
        throw Fault(E_FAIL, folder.string() + ": " + error.message());
    return files;
}

} // namespace

const Attribute* Class::Find(zcsAttributeID attribute) const
{
    const auto found = attributes.find(attribute);
    return found == attributes.end() ? nullptr : &found->second;
}

bool Class::Has(zcsAttributeID attribute, _zcsAttributeType type) const
{
    const Attribute* found = Find(attribute);
    return found && found->type == type;
}

Dictionaries::Dictionaries(const fs::path& folder)
{
    // Goes in first, so that a file's class with the host's ID is the one refused.
    Add(HostClass());
    for (const fs::path& file : DictionaryFiles(folder))
        Within(file, [&] { Read(file); });
    // Waits until all files are read, because a child class may be defined in a later file than
    // the class that names it.
    for (const auto& [id, checked] : m_Classes)
        CheckChildClasses(checked);
}

void Dictionaries::Read(const fs::path& file)
{
    const Json json = ParseJson(ReadFile(file));
    const zcsDictionaryDependency dependency{Member(json, "id", ToID), Member(json, "version", ToInteger<i32>),
                                             Member(json, "revision", ToInteger<i32>)};
    // Entered before its classes are read. When the ID is taken, emplace leaves the earlier
    // dictionary in place, and its file is named in the message.
    if (const auto [other, isNew] = m_Dictionaries.emplace(dependency.id, Dictionary{dependency, file}); !isNew)
        ThrowMalformed("has the same ID as " + other->second.file);
    for (const Json& element : Member(json, "classes", ToArray))
        Add(ReadClass(element, dependency.id));
}

void Dictionaries::Add(Class added)
{
    // Class IDs must be unique across all dictionaries, not just within one, as FindClass looks
    // them up without a dictionary.
    if (const Class* other = FindClass(added.id))
        ThrowMalformed("class " + added.name + " has the same ID as class " + other->name);
    // std::move is only a cast, so the ID is still intact when it serves as the key; the
    // assignment then empties the argument.
    m_Classes[added.id] = std::move(added);
}

void Dictionaries::CheckChildClasses(const Class& checked) const
{
    for (const auto& [id, attribute] : checked.attributes) {
        // The lookup of the dictionary for the message cannot miss: a class with a child class
        // came from a file, whose dictionary Read entered first, and the host class has none.
        if (attribute.childClass != GUID_NULL && !FindClass(attribute.childClass))
            ThrowMalformed(m_Dictionaries.at(checked.dictionary).file + ": class " + checked.name +
                           ": there is no child class " + GuidText(attribute.childClass));
    }
}

// The pointer leads into m_Classes and is null for an unknown ID.
const Class* Dictionaries::FindClass(const zcsID& id) const
{
    const auto found = m_Classes.find(id);
    return found == m_Classes.end() ? nullptr : &found->second;
}

// The host class adds nothing here, as it has no entry in m_Dictionaries.
std::vector<zcsDictionaryDependency> Dictionaries::Dependencies() const
{
    std::vector<zcsDictionaryDependency> dependencies;
    dependencies.reserve(m_Dictionaries.size());
    for (const auto& [id, dictionary] : m_Dictionaries)
        dependencies.push_back(dictionary.dependency);
    return dependencies;
}

// Goes through all classes, as they are kept by their own IDs alone. An unknown dictionary gives
// an empty list, and GUID_NULL gives just the host class.
std::vector<zcsID> Dictionaries::ClassIDs(const zcsID& dictionary) const
{
    std::vector<zcsID> ids;
    for (const auto& [id, member] : m_Classes) {
        if (member.dictionary == dictionary)
            ids.push_back(id);
    }
    return ids;
}

} // namespace zcsin
