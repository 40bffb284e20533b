/*
 * Feeds bytes to the change list loader and checks that saving and loading agree. Bytes that are
 * refused end the input; an accepted list is saved, loaded into a second list and saved again, and
 * the two saves are compared. The first list is then compacted, stripped of its conflicts with the
 * second and saved once more.
 */
#include "tests/fuzz/Fuzzer.h"

#include "source/Common/zcsChangeList.h"
#include "source/Common/zcsInputStream.h"
#include "source/Common/zcsOutputStream.h"
#include "tests/fuzz/Samples.h"

namespace {

/// Null when the bytes are refused.
RefPtr<IzcsChangeList> Load(const Bytes& saved)
{
    CzcsInputStream stream;
    stream.SetBuffer(saved.size(), saved.data());
    RefPtr<IzcsChangeList> list = MakeRef<CzcsChangeList>(0, GUID_NULL, nullptr);
    return SUCCEEDED(list->Load(&stream)) ? list : RefPtr<IzcsChangeList>();
}

Bytes Save(IzcsChangeList& list)
{
    CzcsOutputStream stream;
    Check(SUCCEEDED(list.Save(&stream)), "a list that was loaded can be saved");
    return {stream.Data(), stream.Data() + stream.Size()};
}

bool HoldsEmptySections(const Bytes& saved)
{
    // Twenty zero bytes. The search tries each offset, so zeros that lie across two fields count
    // as well.
    const Bytes noSections(5 * sizeof(u32));
    return std::search(saved.begin(), saved.end(), noSections.begin(), noSections.end()) != saved.end();
}

} // namespace

std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds = LaterLists();
    seeds.push_back(FirstList());
    return seeds;
}

void Fuzz(const Bytes& input)
{
    const RefPtr<IzcsChangeList> list = Load(input);
    if (!list)
        return;

    const Bytes saved = Save(*list);
    if (saved.empty())
        return;
    const RefPtr<IzcsChangeList> copy = Load(saved);
    Check(static_cast<bool>(copy), "a saved list can be loaded");

    // Each save leaves out the nested lists that are clean, which may leave their holders clean in turn.
    const Bytes again = Save(*copy);
    // The second save may differ only by being shorter, and only if the first held such a run of
    // zeros.
    Check(again == saved || (again.size() < saved.size() && HoldsEmptySections(saved)), "a saved list loads as it was");

    list->Compact();
    list->RemoveConflicts(copy.Get());
    // The bytes are dropped; the check inside Save is what matters here.
    Save(*list);
}
