#include "platform/store/Json.h"

#include "ku/qlb/Exception.h"
#include "platform/store/Text.h"

#include <set>

namespace zcsin {

namespace {

// A value takes many times its text in memory.
constexpr u32 kMostValues = 1 << 24;
constexpr int kDeepestNesting = 16;

/// Finds what is wrong with a text before any of it is built in memory.
class SyntaxCheck final : public Json::json_sax_t {
public:
    bool null() override { return Count(); }
    bool boolean(bool) override { return Count(); }
    bool number_integer(number_integer_t) override { return Count(); }
    bool number_unsigned(number_unsigned_t) override { return Count(); }
    bool number_float(number_float_t, const string_t&) override { return Count(); }
    bool string(string_t&) override { return Count(); }
    bool binary(binary_t&) override { return Count(); }
    bool key(string_t& name) override
    {
        // The parser would keep the last one, and what the others said would be lost without a word.
        if (!m_Names.back().insert(name).second)
            ThrowMalformed(Json(name).dump() + " appears twice");
        return true;
    }

    bool start_object(std::size_t) override
    {
        m_Names.emplace_back();
        return Count() && Nest(1);
    }
    bool start_array(std::size_t) override { return Count() && Nest(1); }
    bool end_object() override
    {
        m_Names.pop_back();
        return Nest(-1);
    }
    bool end_array() override { return Nest(-1); }

    bool parse_error(std::size_t, const std::string&, const Json::exception& error) override
    {
        const std::string text = error.what();
        ThrowMalformed(text.substr(text.find("] ") + 2));
    }

private:
    bool Count()
    {
        if (++m_Values > kMostValues)
            ThrowMalformed("too large");
        return true;
    }

    bool Nest(int levels)
    {
        m_Depth += levels;
        if (m_Depth > kDeepestNesting)
            ThrowMalformed("nested too deeply");
        return true;
    }

    u32 m_Values = 0;
    int m_Depth = 0;
    std::vector<std::set<std::string>> m_Names; // of each object that is open
};

template <typename Type>
const Type& As(const Json& json, const char* fault)
{
    const auto* content = json.get_ptr<const Type*>();
    if (!content)
        ThrowMalformed(fault);
    return *content;
}

void RefuseNul(const std::string& text)
{
    if (text.find('\0') != text.npos)
        ThrowMalformed("holds a NUL");
}

} // namespace

Json ParseJson(const std::string& text)
{
    RefuseNul(text); // the parser would take it for the end
    SyntaxCheck check;
    Json::sax_parse(text, &check);
    return Json::parse(text);
}

const Json& Member(const Json& object, const char* name)
{
    const Json::object_t& members = ToObject(object);
    const auto found = members.find(name);
    if (found == members.end())
        ThrowMalformed(Json(name).dump() + " is missing");
    return found->second;
}

const Json::object_t& ToObject(const Json& json)
{
    return As<Json::object_t>(json, "expected an object");
}

const Json::array_t& ToArray(const Json& json)
{
    return As<Json::array_t>(json, "expected an array");
}

const std::string& ToText(const Json& json)
{
    const auto& text = As<std::string>(json, "expected a string");
    RefuseNul(text);
    return text;
}

GUID ToGuid(const Json& json)
try {
    GUID guid;
    ku::qlb::StringToGuid(&guid, FromUtf8(ToText(json)).c_str());
    return guid;
} catch (const ku::qlb::exception::BadGuidString&) {
    ThrowMalformed("expected a GUID in braces");
}

} // namespace zcsin
