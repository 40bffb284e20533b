#include "platform/store/ExchangeFile.h"

#include "platform/store/ValueJson.h"
#include "source/Common/zcsOutOfMemory.h"

#include <cstring>

namespace zcsin {

namespace {

constexpr GrowthSite kFileGrowsSite{"platform/store/ExchangeFile", 30};
constexpr GrowthSite kObjectsGrowSite{"platform/store/ExchangeFile", 60};

// A value takes many times its text in memory.
constexpr u32 kMostValues = 1 << 24;
constexpr int kDeepestNesting = 16;

/// What a value of the file's JSON tree takes beyond its text: its node, room for its array to double, and the place of
/// a member in its object.
constexpr std::size_t kNodeCost = 2 * sizeof(Json) + 64;
/// What an imported attribute takes beyond its value's blocks: its field, and the value's shared count.
constexpr std::size_t kFieldCost = 2 * sizeof(Field) + 32;
constexpr std::size_t kObjectCost = sizeof(ImportedObject) + 64;

/// One line for each attribute, so that two exports compare well.
void WriteObject(const Entry& entry, const State& state, TextSink& out)
{
    out.Append(R"(  {"id": ")" + GuidText(entry.id) + R"(", "class": ")" + GuidText(entry.objectClass.id) +
               R"(", "attributes": {)");
    const char* separator = "\n    ";
    for (const Field& field : state) {
        out.Append(std::exchange(separator, ",\n    "));
        out.Append(Json(entry.objectClass.Find(field.attribute)->name).dump() + ": ");
        WriteValueJson(*field.value, out);
    }
    out.Append("}}");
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

std::size_t CostOf(const ImportedObject& object)
{
    std::size_t cost = kObjectCost;
    for (const Field& field : object.fields)
        cost += kFieldCost + zcsGetValueSize(field.value.get());
    return cost;
}

/// The file as the parser reads it, a piece at a time. The parser keeps the text of the token that it reads twice, in
/// buffers that double as they grow, and one of them stays at its largest until the end: all that is charged as it
/// comes, before the parser has it.
class Input {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        explicit Iterator(Input* input = nullptr) : m_Input(input) {}

        char operator*() const { return m_Input->m_Piece[m_Input->m_Offset]; }
        Iterator& operator++()
        {
            m_Input->Advance();
            return *this;
        }
        bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd(); }

    private:
        bool AtEnd() const { return !m_Input || m_Input->m_Piece.empty(); }

        Input* m_Input;
    };

    Input(FileReader& file, BudgetCharge& charge) : m_File(file), m_Charge(charge)
    {
        m_Charge.Take(FileReader::kPieceSize);
        Refill();
    }

    /// The parser has made a token of what it read since the last one.
    void TokenDone()
    {
        const std::size_t position = m_Start + m_Offset;
        m_Kept = std::max(m_Kept, 2 * (position - m_TokenStart));
        m_Charge.Adjust(m_Lexing, m_Kept);
        m_TokenStart = position;
    }

private:
    void Advance()
    {
        if (++m_Offset == m_Piece.size())
            Refill();
    }

    void Refill()
    {
        m_Start += m_Piece.size();
        m_Piece = m_File.Next();
        m_Offset = 0;
        if (std::memchr(m_Piece.data(), '\0', m_Piece.size()))
            ThrowMalformed("holds a NUL"); // which the parser would take for the end
        m_Charge.Adjust(m_Lexing, std::max(m_Kept, 4 * (m_Start + m_Piece.size() - m_TokenStart)));
    }

    FileReader& m_File;
    BudgetCharge& m_Charge;
    std::string_view m_Piece;
    std::size_t m_Offset = 0;
    std::size_t m_Start = 0; // of the piece in the file
    std::size_t m_TokenStart = 0;
    std::size_t m_Kept = 0;
    std::size_t m_Lexing = 0; // of the charge
};

/// Builds the JSON tree of the file, but makes each element of "objects" an ImportedObject as soon as it is whole and
/// lets its tree go, so that the tree holds one object at a time.
class ObjectsReader final : public Json::json_sax_t {
public:
    ObjectsReader(Input& input, const Dictionaries& dictionaries, BudgetCharge& charge)
        : m_Input(input), m_Dictionaries(dictionaries), m_Charge(charge)
    {}

    std::map<zcsID, ImportedObject> Result()
    {
        Member(m_Root, "objects", ToArray);
        return std::move(m_Objects);
    }

    bool null() override { return Scalar(nullptr); }
    bool boolean(bool value) override { return Scalar(value); }
    bool number_integer(number_integer_t value) override { return Scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return Scalar(value); }
    bool number_float(number_float_t value, const string_t&) override { return Scalar(value); }
    bool string(string_t& value) override
    {
        Charge(value.capacity());
        return Scalar(std::move(value));
    }
    bool binary(binary_t&) override { ThrowMalformed("not JSON text"); }

    bool key(string_t& name) override
    {
        Charge(name.capacity(), /*isValue=*/false);
        Json& object = *m_Open.back();
        // The parser would keep the last one, and what the others said would be lost without a word.
        if (object.contains(name))
            ThrowMalformed(Json(name).dump() + " appears twice");
        m_IsObjects = m_Open.size() == 1 && name == "objects";
        m_Slot = &object[std::move(name)];
        return true;
    }

    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool parse_error(std::size_t, const std::string&, const Json::exception& error) override
    {
        const std::string text = error.what();
        ThrowMalformed(text.substr(text.find("] ") + 2));
    }

private:
    void Charge(std::size_t bytes, bool isValue = true)
    {
        if (isValue && !m_Open.empty() && m_Open.back() == m_ObjectsArray)
            m_TreeBefore = m_Tree; // an element of "objects" begins
        m_Charge.Take(bytes + kNodeCost);
        m_Tree += bytes + kNodeCost;
        m_Input.TokenDone();
        if (isValue && ++m_Values > kMostValues)
            ThrowMalformed("too large");
    }

    bool Scalar(Json value)
    {
        if (!value.is_string())
            Charge(0); // a string was charged at its size
        Place(std::move(value));
        if (!m_Open.empty() && m_Open.back() == m_ObjectsArray)
            MakeObject();
        return true;
    }

    bool Open(Json container)
    {
        Charge(0);
        if (++m_Depth > kDeepestNesting)
            ThrowMalformed("nested too deeply");
        const bool isObjects = m_IsObjects && container.is_array();
        Json& placed = Place(std::move(container));
        if (isObjects)
            m_ObjectsArray = &placed;
        m_Open.push_back(&placed);
        return true;
    }

    bool Close()
    {
        --m_Depth;
        m_Open.pop_back();
        if (!m_Open.empty() && m_Open.back() == m_ObjectsArray)
            MakeObject();
        return true;
    }

    Json& Place(Json value)
    {
        if (m_Open.empty()) {
            m_Root = std::move(value);
            return m_Root;
        }
        Json& parent = *m_Open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return parent.back();
        }
        m_IsObjects = false;
        return *m_Slot = std::move(value);
    }

    /// The last element of "objects" is whole.
    void MakeObject()
    {
        const Json json = std::move(m_ObjectsArray->back());
        m_ObjectsArray->erase(m_ObjectsArray->size() - 1);
        const zcsID id = Member(json, "id", ToGuid);
        ImportedObject object = ParseObject(json, m_Dictionaries);

        const std::size_t cost = CostOf(object);
        m_Charge.Take(cost);
        m_Charge.GiveBack(m_Tree - m_TreeBefore);
        m_Tree = m_TreeBefore;
        kObjectsGrowSite.Pass();
        if (!m_Objects.emplace(id, std::move(object)).second)
            ThrowMalformed("two objects have the same ID");
    }

    Input& m_Input;
    const Dictionaries& m_Dictionaries;
    BudgetCharge& m_Charge;

    Json m_Root;
    std::vector<Json*> m_Open; // the containers that are open, outermost first
    Json* m_Slot = nullptr;    // the member whose key came last
    bool m_IsObjects = false;  // and whether that was the file's "objects"
    Json* m_ObjectsArray = nullptr;
    int m_Depth = 0;
    u32 m_Values = 0;
    std::size_t m_Tree = 0;       // of the charge, for the tree
    std::size_t m_TreeBefore = 0; // the same, before the object being read
    std::map<zcsID, ImportedObject> m_Objects;
};

} // namespace

void WriteExchangeFile(std::vector<Version>& objects, TextSink& out)
{
    out.Append(R"({"objects": [)");
    const char* separator = "\n";
    for (Version& object : objects) {
        kFileGrowsSite.Pass();
        out.Append(std::exchange(separator, ",\n"));
        WriteObject(*object.entry, *object.state, out);
        object = {};
    }
    out.Append("\n]}\n");
}

std::map<zcsID, ImportedObject> ReadExchangeFile(FileReader& file, const Dictionaries& dictionaries,
                                                 BudgetCharge& charge)
{
    Input input(file, charge);
    ObjectsReader reader(input, dictionaries, charge);
    Json::sax_parse(Input::Iterator(&input), Input::Iterator(), &reader);
    return reader.Result();
}

} // namespace zcsin
