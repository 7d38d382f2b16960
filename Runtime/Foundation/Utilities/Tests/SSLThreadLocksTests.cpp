#include <gtest/gtest.h>

#include <thread>

#include <openssl/crypto.h>

#include "Runtime/Foundation/Utilities/SSLThreadLocks.h"

namespace
{
TEST(SSLThreadLocksTest, InstallMakesTheLibrarysLocksOnceAndRemoveTakesThemAway)
{
    // Start-up may have installed them already.
    const bool installedBefore = GetSSLThreadLockCount() != 0;
    RemoveSSLThreadLocks();
    EXPECT_EQ(GetSSLThreadLockCount(), 0);
    InstallSSLThreadLocks();
    EXPECT_EQ(GetSSLThreadLockCount(), CRYPTO_num_locks());
    InstallSSLThreadLocks();
    EXPECT_EQ(GetSSLThreadLockCount(), CRYPTO_num_locks());
    // Indices the library never asked for are ignored.
    SSLThreadLockingCallback(CRYPTO_LOCK, -1, __FILE__, __LINE__);
    SSLThreadLockingCallback(CRYPTO_LOCK, CRYPTO_num_locks(), __FILE__, __LINE__);
    RemoveSSLThreadLocks();
    EXPECT_EQ(GetSSLThreadLockCount(), 0);
    // A late call from the library after removal does nothing.
    SSLThreadLockingCallback(CRYPTO_LOCK, 0, __FILE__, __LINE__);
    RemoveSSLThreadLocks();
    if (installedBefore)
        InstallSSLThreadLocks();
}

TEST(SSLThreadLocksConcurrencyTest, LockBitEntersAndOtherModesLeave)
{
    const bool installedBefore = GetSSLThreadLockCount() != 0;
    InstallSSLThreadLocks();
    ASSERT_GE(GetSSLThreadLockCount(), 1);
    int counter = 0;
    constexpr int kRounds = 20000;
    auto work = [&counter]
    {
        for (int i = 0; i < kRounds; ++i)
        {
            // Read and write locks carry bit 0 as well; unlocking modes do not.
            SSLThreadLockingCallback(CRYPTO_LOCK | (i % 2 ? CRYPTO_READ : CRYPTO_WRITE), 0, __FILE__, __LINE__);
            ++counter;
            SSLThreadLockingCallback(CRYPTO_UNLOCK | (i % 2 ? CRYPTO_READ : CRYPTO_WRITE), 0, __FILE__, __LINE__);
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 2 * kRounds);
    if (!installedBefore)
        RemoveSSLThreadLocks();
}
} // namespace
