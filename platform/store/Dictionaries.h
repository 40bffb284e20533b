#pragma once

#include "source/Common/zcsStoreServices.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zcsin {

constexpr zcsID kHostClassID = zcsGuid("{7A1C5E40-52B6-4D0B-9C37-E1F08A6D4B01}");
constexpr zcsAttributeID kHostNameAttribute = 1;

// The store keeps these for its one expert, so no object that a client makes may have them.
constexpr zcsID kHostExpertID = zcsGuid("{7A1C5E40-52B6-4D0B-9C37-E1F08A6D4B02}");
constexpr zcsID kHostObjectID = zcsGuid("{7A1C5E40-52B6-4D0B-9C37-E1F08A6D4B03}");

struct Attribute {
    std::string name;
    _zcsAttributeType type;
    zcsID childClass; ///< null when the attribute takes no children
};

struct Class {
    zcsID id;
    zcsID dictionary; ///< null for a built-in class
    std::string name;
    std::map<zcsAttributeID, Attribute> attributes;
    std::map<std::string, zcsAttributeID> attributeIDs;

    /// Null when there is none.
    const Attribute* Find(zcsAttributeID attribute) const;

    bool Has(zcsAttributeID attribute, _zcsAttributeType type) const;

    /// Whether a caller that gives `classID` means this class. The null ID stands for any.
    bool AnswersTo(const zcsID& classID) const { return classID == id || classID == GUID_NULL; }
};

/// Every class that the store knows. They never change, so any thread may read them.
class Dictionaries {
public:
    /// Reads the folder's *.json files. A Fault names the file.
    explicit Dictionaries(const std::filesystem::path& folder);

    /// Null when there is none.
    const Class* FindClass(const zcsID& id) const;

    bool Contains(const zcsID& dictionary) const { return m_Dictionaries.contains(dictionary); }

    /// Both in GUID order.
    std::vector<zcsDictionaryDependency> Dependencies() const;
    std::vector<zcsID> ClassIDs(const zcsID& dictionary) const;

private:
    struct Dictionary {
        zcsDictionaryDependency dependency;
        std::string file;
    };

    void Read(const std::filesystem::path& file);
    void Add(Class added);
    void CheckChildClasses(const Class& checked) const;

    std::map<zcsID, Dictionary> m_Dictionaries;
    std::map<zcsID, Class> m_Classes;
};

} // namespace zcsin
