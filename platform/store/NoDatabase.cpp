// For a machine without SQLite: nothing survives a restart.

#include "platform/store/Database.h"

namespace zcsin {

namespace {

class NoDatabase final : public Database {
public:
    void Write(const std::vector<Revision>&, std::optional<NeoID>, const GroupNumber*) override {}
};

} // namespace

std::unique_ptr<Database> OpenDatabase(const std::filesystem::path&, const Dictionaries&, Contents&)
{
    return std::make_unique<NoDatabase>();
}

} // namespace zcsin
