#pragma once

// The locks the TLS library takes from any thread: one critical section per
// lock it asks for, in one block, and the locking callback it calls. Libraries
// that lock on their own ignore the callback; the locks are made all the same.
void InstallSSLThreadLocks();
void RemoveSSLThreadLocks();

// The number of locks installed, 0 when none are.
int GetSSLThreadLockCount();

// The locking callback: enters lock `index` when bit 0 of the mode is set,
// otherwise leaves it. An index outside the installed locks does nothing.
void SSLThreadLockingCallback(int mode, int index, const char* file, int line);
