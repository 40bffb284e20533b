#include "tests/support/TempRoot.h"

#include <errnoLib.h>
#include <semLib.h>
#include <symLib.h>
#include <taskLib.h>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <future>

namespace {

TEST(TargetPaths, OnlyTheTargetsOwnPathsLieInsideTheRoot)
{
    vxhost::SetRoot("/srv/target");
    EXPECT_EQ(vxhost::HostPath("/c/ku-rt/system"), "/srv/target/c/ku-rt/system");
    EXPECT_EQ(vxhost::HostPath("/ku-rt.ini"), "/srv/target/ku-rt.ini");
    EXPECT_EQ(vxhost::HostPath("/cache/file"), "/cache/file");
    EXPECT_EQ(vxhost::HostPath("c/file"), "c/file");
}

TEST(TargetPaths, StandardFileCallsReachTheRoot)
{
    const TempRoot root;
    root.Write("/ku-rt.ini", "abc");

    struct stat status {};
    ASSERT_EQ(stat("/ku-rt.ini", &status), 0);
    EXPECT_EQ(status.st_size, 3);
    EXPECT_EQ(mkdir("/c/made", 0777), 0);
    EXPECT_TRUE(root.Exists("/c/made"));
}

TEST(NamedSemaphores, KeepTheirCountButLeaveNothingOnTheHost)
{
    sem_t* first = sem_open("ZcsPlatformTest", O_CREAT, 0, 1);
    ASSERT_NE(first, SEM_FAILED);
    sem_close(first);

    EXPECT_EQ(sem_trywait(sem_open("ZcsPlatformTest", O_CREAT, 0, 0)), 0);
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/sem.ZcsPlatformTest"));
}

TEST(Semaphores, AFailedTakeSaysWhy)
{
    SEM_ID semaphore = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    EXPECT_EQ(semTake(semaphore, NO_WAIT), ERROR);
    EXPECT_EQ(errnoGet(), S_objLib_OBJ_UNAVAILABLE);
    EXPECT_EQ(semTake(semaphore, 2), ERROR);
    EXPECT_EQ(errnoGet(), S_objLib_OBJ_TIMEOUT);
    semDelete(semaphore);
}

int ReportThreadName(std::promise<std::string>* result)
{
    volatile char farMoreThanAskedFor[256 * 1024] = {};
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::promise<std::string>(std::move(*result)).set_value(name);
    return farMoreThanAskedFor[0];
}

TEST(Tasks, CarryTheirNameAndEnoughStack)
{
    std::promise<std::string> result;
    auto name = result.get_future();
    ASSERT_NE(taskSpawn("ZcsRpcListener", 100, 0, 1000, reinterpret_cast<FUNCPTR>(ReportThreadName),
                        reinterpret_cast<std::intptr_t>(&result), 0, 0, 0, 0, 0, 0, 0, 0, 0),
              ERROR);
    EXPECT_EQ(name.get(), "ZcsRpcListener");
}

TEST(SymbolTable, AnAddedSymbolHidesThePlatformsUntilRemoved)
{
    int mine = 0;
    void* value = nullptr;
    SYM_TYPE type = 0;
    ASSERT_EQ(symAdd(sysSymTbl, "VxFreeLibrary", &mine), OK);
    ASSERT_EQ(symFindByName(sysSymTbl, "VxFreeLibrary", &value, &type), OK);
    EXPECT_EQ(value, &mine);

    ASSERT_EQ(symRemove(sysSymTbl, "VxFreeLibrary"), OK);
    ASSERT_EQ(symFindByName(sysSymTbl, "VxFreeLibrary", &value, &type), OK);
    EXPECT_EQ(value, reinterpret_cast<void*>(&VxFreeLibrary));
    EXPECT_EQ(symFindByName(sysSymTbl, "NoSuchRoutine", &value, &type), ERROR);
}

} // namespace
