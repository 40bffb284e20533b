#include "platform/store/ExchangeFile.h"

#include "ku/qlb/ByteOrder.h"
#include "platform/store/ValueJson.h"
#include "source/Common/zcsOutOfMemory.h"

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
/// What applying an imported object makes beside what it holds: its persisted form and the database's copy, and the
/// change that goes back to the client and its reply. An object of one large value, the worst measured, makes 3 times.
constexpr std::size_t kAppliedMemoryPerHeldByte = 6;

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

/// What making a value of its JSON may hold, beyond the JSON: a string's units twice over while they are copied into
/// the value, an array's elements twice, and a blob's bytes, which are decoded straight into the value.
std::size_t ConversionCost(_zcsAttributeType type, const Json& json)
{
    if (const auto* text = json.get_ptr<const std::string*>())
        return type == zcsBlobType ? text->size() / 2 : 4 * text->size() + sizeof(WCHAR);
    std::size_t cost = 0;
    if (const auto* elements = json.get_ptr<const Json::array_t*>()) {
        cost += 2 * elements->size() * sizeof(_zcsReference); // the largest element
        for (const Json& element : *elements)
            cost += ConversionCost(type, element);
    }
    return cost;
}

/// Charges what the making of the values holds to `conversion`, a share of `charge`.
ImportedObject ParseObject(const Json& json, const Dictionaries& dictionaries, BudgetCharge& charge,
                           std::size_t& conversion)
{
    const Class* objectClass = dictionaries.FindClass(Member(json, "class", ToGuid));
    if (!objectClass)
        throw Fault(ZCS_E_CLASS_NOT_FOUND, "there is no such class");

    ImportedObject object{objectClass->id, {}};
    for (const auto& [name, value] : Member(json, "attributes", ToObject)) {
        const auto named = objectClass->attributeIDs.find(name);
        if (named == objectClass->attributeIDs.end())
            ThrowMalformed("there is no such attribute");
        const _zcsAttributeType type = objectClass->Find(named->second)->type;
        charge.Adjust(conversion, conversion + ConversionCost(type, value));
        object.fields.push_back({named->second, ValueFromJson(type, value)});
    }
    return object;
}

/// What a value holds on this machine. zcsGetValueSize counts as the target does, with its narrower pointers and none
/// of the heap's own share of each block, which a string array's many small blocks make many times its count.
std::size_t HeldSize(const _zcsValue& value)
{
    constexpr std::size_t kBlockCost = 32; // the heap's smallest block, header included
    std::size_t size = sizeof(_zcsValue) + zcsGetValueSize(&value) + 2 * kBlockCost;
    if (value.type == zcsStringArrayType)
        size += value.stringArray.size() * (sizeof(WCHAR*) + kBlockCost);
    return size;
}

std::size_t CostOf(const ImportedObject& object)
{
    return zcsin::HeldSize(object.fields);
}

/// The file a byte at a time, read a piece at a time.
class Input {
public:
    static constexpr int kEnd = -1;

    Input(FileReader& file, BudgetCharge& charge) : m_File(file) { charge.Take(FileReader::kPieceSize); }

    int Peek()
    {
        if (m_Offset == m_Piece.size()) {
            m_Piece = m_File.Next();
            m_Offset = 0;
        }
        return m_Piece.empty() ? kEnd : static_cast<u8>(m_Piece[m_Offset]);
    }

    int Next()
    {
        const int byte = Peek();
        m_Offset += byte != kEnd;
        return byte;
    }

private:
    FileReader& m_File;
    std::string_view m_Piece;
    std::size_t m_Offset = 0;
};

/// Strict JSON, handed to a SAX handler as it is read. The library's own parser keeps each token twice, in buffers
/// that double as they grow, and one of them until the end; this one keeps the string being read alone, charged at its
/// size as it grows. Numbers, which are short, are read by the library, so they mean what they mean everywhere else.
class JsonReader {
public:
    JsonReader(Input& input, Json::json_sax_t& handler, BudgetCharge& charge)
        : m_Input(input), m_Handler(handler), m_Charge(charge)
    {}

    void Parse()
    {
        Value();
        SkipSpace();
        if (m_Input.Peek() != Input::kEnd)
            ThrowMalformed("expected the end of the text");
    }

private:
    static constexpr std::size_t kLongestNumber = 1024;
    static constexpr auto kUnknownSize = static_cast<std::size_t>(-1);

    void SkipSpace()
    {
        for (int byte = m_Input.Peek(); byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
             byte = m_Input.Peek())
            m_Input.Next();
    }

    void Expect(char expected, const char* fault)
    {
        SkipSpace();
        if (m_Input.Next() != expected)
            ThrowMalformed(fault);
    }

    void Value()
    {
        SkipSpace();
        switch (const int byte = m_Input.Peek()) {
        case '{':
            return Container(
                '}', [&] { m_Handler.start_object(kUnknownSize); },
                [&] {
                    Expect('"', "expected a member's name");
                    std::string name = String();
                    m_Handler.key(name);
                    Expect(':', "expected ':'");
                    Value();
                },
                [&] { m_Handler.end_object(); });
        case '[':
            return Container(
                ']', [&] { m_Handler.start_array(kUnknownSize); }, [&] { Value(); }, [&] { m_Handler.end_array(); });
        case '"': {
            m_Input.Next();
            std::string text = String();
            m_Handler.string(text);
            return;
        }
        case 't':
            return Literal("true", [&] { m_Handler.boolean(true); });
        case 'f':
            return Literal("false", [&] { m_Handler.boolean(false); });
        case 'n':
            return Literal("null", [&] { m_Handler.null(); });
        default:
            if (byte == '-' || (byte >= '0' && byte <= '9'))
                return Number();
            ThrowMalformed(byte == Input::kEnd ? "unexpected end of the text" : "expected a value");
        }
    }

    template <typename Begin, typename Element, typename End>
    void Container(char close, Begin begin, Element element, End end)
    {
        m_Input.Next();
        begin();
        SkipSpace();
        if (m_Input.Peek() == close) {
            m_Input.Next();
            end();
            return;
        }
        for (;;) {
            element();
            SkipSpace();
            const int next = m_Input.Next();
            if (next == close)
                break;
            if (next != ',')
                ThrowMalformed(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
        }
        end();
    }

    template <typename Report>
    void Literal(std::string_view word, Report report)
    {
        for (const char letter : word) {
            if (m_Input.Next() != letter)
                ThrowMalformed("expected a value");
        }
        report();
    }

    void Number()
    {
        std::string text;
        for (int byte = m_Input.Peek();
             (byte >= '0' && byte <= '9') || byte == '-' || byte == '+' || byte == '.' || byte == 'e' || byte == 'E';
             byte = m_Input.Peek()) {
            if (text.size() == kLongestNumber)
                ThrowMalformed("a number is too long");
            text += static_cast<char>(m_Input.Next());
        }
        Json number;
        try {
            number = Json::parse(text);
        } catch (const Json::exception& error) {
            const std::string fault = error.what();
            ThrowMalformed(fault.substr(fault.find("] ") + 2));
        }
        if (number.is_number_unsigned())
            m_Handler.number_unsigned(number.get<u64>());
        else if (number.is_number_integer())
            m_Handler.number_integer(number.get<i64>());
        else if (number.is_number_float())
            m_Handler.number_float(number.get<double>(), text);
        else
            ThrowMalformed("expected a number");
    }

    /// The rest of a string whose quote has been read, as UTF-8.
    std::string String()
    {
        std::string text;
        std::size_t charged = 0;
        for (;;) {
            const int byte = m_Input.Next();
            if (byte == '"')
                break;
            if (byte == Input::kEnd)
                ThrowMalformed("a string does not end");
            if (byte < 0x20)
                ThrowMalformed("a string holds a control character");
            MakeRoom(text, charged);
            if (byte == '\\')
                Escaped(text);
            else if (byte < 0x80)
                text += static_cast<char>(byte);
            else
                Encoded(byte, text);
        }
        m_Charge.Adjust(charged, 0); // whoever keeps it charges it
        return text;
    }

    /// Room for one more character, charged before it is taken: while the text moves, its old room and its new one are
    /// both held.
    void MakeRoom(std::string& text, std::size_t& charged)
    {
        constexpr std::size_t kLongestCharacter = 4;
        if (text.size() + kLongestCharacter <= text.capacity())
            return;
        const std::size_t room = std::max<std::size_t>(2 * text.capacity(), 64);
        m_Charge.Adjust(charged, text.capacity() + room);
        text.reserve(room);
        m_Charge.Adjust(charged, text.capacity());
    }

    void Escaped(std::string& text)
    {
        const int byte = m_Input.Next();
        switch (byte) {
        case '"':
        case '\\':
        case '/':
            text += static_cast<char>(byte);
            return;
        case 'b':
            text += '\b';
            return;
        case 'f':
            text += '\f';
            return;
        case 'n':
            text += '\n';
            return;
        case 'r':
            text += '\r';
            return;
        case 't':
            text += '\t';
            return;
        case 'u':
            break;
        default:
            ThrowMalformed("a string holds an unknown escape");
        }
        u32 point = Unit();
        if (point >= 0xDC00 && point < 0xE000)
            ThrowMalformed("a string holds a lone surrogate");
        if (point >= 0xD800 && point < 0xDC00) {
            if (m_Input.Next() != '\\' || m_Input.Next() != 'u')
                ThrowMalformed("a string holds a lone surrogate");
            const u32 low = Unit();
            if (low < 0xDC00 || low >= 0xE000)
                ThrowMalformed("a string holds a lone surrogate");
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(point, text);
    }

    u32 Unit()
    {
        u32 unit = 0;
        for (int digit = 0; digit < 4; ++digit) {
            const int value = ku::qlb::HexDigitValue(static_cast<u8>(m_Input.Next()));
            if (value < 0)
                ThrowMalformed("expected four hexadecimal digits");
            unit = unit << 4 | value;
        }
        return unit;
    }

    static void AppendUtf8(u32 point, std::string& text)
    {
        if (point < 0x80) {
            text += static_cast<char>(point);
        } else if (point < 0x800) {
            text += static_cast<char>(0xC0 | point >> 6);
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            text += static_cast<char>(0xE0 | point >> 12);
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | point >> 18);
            text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        }
    }

    /// A character of more than one byte, which must be well formed: no overlong form, surrogate or point past
    /// U+10FFFF.
    void Encoded(int first, std::string& text)
    {
        int following = 0;
        int low = 0x80;
        int high = 0xBF;
        if (first >= 0xC2 && first <= 0xDF) {
            following = 1;
        } else if (first >= 0xE0 && first <= 0xEF) {
            following = 2;
            low = first == 0xE0 ? 0xA0 : low;
            high = first == 0xED ? 0x9F : high;
        } else if (first >= 0xF0 && first <= 0xF4) {
            following = 3;
            low = first == 0xF0 ? 0x90 : low;
            high = first == 0xF4 ? 0x8F : high;
        } else {
            ThrowMalformed("a string is not UTF-8");
        }
        text += static_cast<char>(first);
        for (int i = 0; i < following; ++i) {
            const int byte = m_Input.Next();
            if (byte < low || byte > high)
                ThrowMalformed("a string is not UTF-8");
            text += static_cast<char>(byte);
            low = 0x80;
            high = 0xBF;
        }
    }

    Input& m_Input;
    Json::json_sax_t& m_Handler;
    BudgetCharge& m_Charge;
};

/// Builds the JSON tree of the file, but makes each element of "objects" an ImportedObject as soon as it is whole and
/// lets its tree go, so that the tree holds one object at a time.
class ObjectsReader final : public Json::json_sax_t {
public:
    ObjectsReader(const Dictionaries& dictionaries, BudgetCharge& charge)
        : m_Dictionaries(dictionaries), m_Charge(charge)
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

    bool parse_error(std::size_t, const std::string&, const Json::exception&) override
    {
        ThrowMalformed("not JSON text"); // JsonReader reports its own
    }

private:
    void Charge(std::size_t bytes, bool isValue = true)
    {
        if (isValue && !m_Open.empty() && m_Open.back() == m_ObjectsArray)
            m_TreeBefore = m_Tree; // an element of "objects" begins
        m_Charge.Take(bytes + kNodeCost);
        m_Tree += bytes + kNodeCost;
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
        zcsID id;
        ImportedObject object;
        std::size_t conversion = 0;
        {
            const Json json = std::move(m_ObjectsArray->back());
            m_ObjectsArray->erase(m_ObjectsArray->size() - 1);
            id = Member(json, "id", ToGuid);
            object = ParseObject(json, m_Dictionaries, m_Charge, conversion);
        }

        const std::size_t cost = CostOf(object);
        m_Charge.Take(cost);
        m_Charge.GiveBack(conversion + m_Tree - m_TreeBefore);
        // Held against the memory limit while the import's call runs, since the budget does not see what it makes.
        if (!RpcHostReserveCallMemory(cost > SIZE_MAX / kAppliedMemoryPerHeldByte ? SIZE_MAX
                                                                                  : kAppliedMemoryPerHeldByte * cost))
            throw Fault(ZCS_E_BUSY, "memory could not hold the import");
        m_Tree = m_TreeBefore;
        kObjectsGrowSite.Pass();
        if (!m_Objects.emplace(id, std::move(object)).second)
            ThrowMalformed("two objects have the same ID");
    }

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

std::size_t HeldSize(const State& state)
{
    std::size_t size = kObjectCost;
    for (const Field& field : state)
        size += kFieldCost + HeldSize(*field.value);
    return size;
}

void WriteExchangeFile(std::span<const Version> objects, TextSink& out, const std::function<void(std::size_t)>& written)
{
    out.Append(R"({"objects": [)");
    const char* separator = "\n";
    for (std::size_t index = 0; index < objects.size(); ++index) {
        kFileGrowsSite.Pass();
        out.Append(std::exchange(separator, ",\n"));
        WriteObject(*objects[index].entry, *objects[index].state, out);
        written(index);
    }
    out.Append("\n]}\n");
}

std::map<zcsID, ImportedObject> ReadExchangeFile(FileReader& file, const Dictionaries& dictionaries,
                                                 BudgetCharge& charge)
{
    Input input(file, charge);
    ObjectsReader reader(dictionaries, charge);
    JsonReader(input, reader, charge).Parse();
    return reader.Result();
}

} // namespace zcsin
