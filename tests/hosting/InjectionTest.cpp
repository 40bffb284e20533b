#include "tests/hosting/HostingTest.h"

namespace {

class HostedInjection : public HostingTest {
protected:
    HostedInjection()
    {
        s_Current = this;
        symAdd(sysSymTbl, "injectionProbe", reinterpret_cast<void*>(&Probe));
    }

    ~HostedInjection() override { symRemove(sysSymTbl, "injectionProbe"); }

    static std::string Path(const std::string& name) { return "/c/ku-rt/system/Injection/" + name; }

    std::unique_ptr<CzcsInProcessInjector> Inject(const char* module, const std::string& name) const
    {
        m_Root.Install(module, Path(name));
        auto injector = std::make_unique<CzcsInProcessInjector>(ku::qlb::String(Path(name).c_str()).c_str());
        injector->Start();
        return injector;
    }

    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Root.Host(Path(""))))
            names.insert(entry.path().filename());
        return names;
    }

    CallLog m_Runs; ///< each by the address of its module
    bool m_Throws = false;

private:
    static bool Probe(void* module, u32 arguments)
    {
        EXPECT_EQ(arguments, 0u);
        s_Current->m_Runs.Note(testing::PrintToString(module));
        s_Current->m_Gate.Pass();
        return s_Current->m_Throws;
    }

    static inline HostedInjection* s_Current = nullptr;
};

TEST_F(HostedInjection, TheFirstClientRunsTheModulesThatLoadAndTheirFilesGo)
{
    for (const char* name : {"a.b.zci", "c.zci", "other.out"})
        m_Root.Install(MODULE_injected, Path(name));
    for (const char* name : {"a.b.pdb", "a.pdb", "broken.zci", "broken.pdb"})
        m_Root.Write(Path(name), "text");

    Create();
    m_Gate.AwaitArrivals(2);
    m_Root.Install(MODULE_injected, Path("late.zci"));
    Create();

    m_Gate.Open();
    CzcsRpcContextManager::Finalize();
    EXPECT_EQ(m_Runs.Take().size(), 2u);
    EXPECT_EQ(Files(), (std::set<std::string>{"a.pdb", "broken.pdb", "broken.zci", "late.zci", "other.out"}));
}

TEST_F(HostedInjection, NoModuleIsGivenAnothersEntry)
{
    const auto first = Inject(MODULE_injected, "first.zci");
    const auto second = Inject(MODULE_injected, "second.zci");
    m_Gate.AwaitArrivals(2);

    Inject(MODULE_without_entry, "none.zci")->join();
    EXPECT_EQ(Files(), (std::set<std::string>{"first.zci", "second.zci"}));

    m_Gate.Open();
    const Calls runs = m_Runs.Take();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0], runs[1]);
}

TEST_F(HostedInjection, AModuleThatThrowsKeepsItsFileAndHarmsNobody)
{
    m_Throws = true;
    m_Gate.Open();
    Inject(MODULE_injected, "throws.zci")->join();
    EXPECT_EQ(m_Runs.Take().size(), 1u);
    EXPECT_EQ(Files(), std::set<std::string>{"throws.zci"});
}

} // namespace
