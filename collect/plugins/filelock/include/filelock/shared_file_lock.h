/* The shared file lock: a named reader/writer lock that keeps programs from
 * reading a shared settings file while another program rewrites it. A lock
 * is known only by its name; every program that uses the same name on the
 * same machine (and as the same user) takes part in it.
 *
 * Each file access follows one of two sequences with a handles record of
 * its own (as a rule a local of the function that reads or writes):
 *   open, read lock, (read the file), read unlock, close
 *   open, write lock, (write the file), write unlock, close
 * The unlock operations close the handles, so the final close finds them
 * empty and does nothing. Lock and unlock must come from the same thread.
 *
 * At most ten readers hold a lock at once; a reader that comes while a
 * writer has the lock (or waits for its readers to leave) waits for the
 * writer to finish. Writers exclude each other, and a writer starts only
 * when the readers that held the lock have left. A holder that dies lets
 * go of its share. No wait is unbounded: a lock not had within 30 seconds
 * gives -1, which a caller treats as a failed file access. */
#pragma once

#include "filelock/export.h"

/* The handles of one file access, kept by the caller; both are empty while
 * the lock is not open. */
typedef struct SharedFileLockHandles {
  void* semaphore; /* the readers' side */
  void* event;     /* the writers' gate */
} SharedFileLockHandles;

/* Operations. */
#define SHARED_FILE_LOCK_OPEN 0         /* clears the handles, then opens the lock `name` */
#define SHARED_FILE_LOCK_CLOSE 1        /* closes what is open and clears the handles */
#define SHARED_FILE_LOCK_READ_LOCK 2
#define SHARED_FILE_LOCK_READ_UNLOCK 3  /* and closes */
#define SHARED_FILE_LOCK_WRITE_LOCK 4
#define SHARED_FILE_LOCK_WRITE_UNLOCK 5 /* and closes */

/* Results. */
#define SHARED_FILE_LOCK_OK 0
#define SHARED_FILE_LOCK_FAILED (-1) /* not open, not had in time, or the objects cannot be made */

/* `name` is read by the open operation only; a backslash in it counts as
 * "_". An unknown operation does nothing and gives 0. */
FILELOCK_API short SharedFileLock(short operation, const char* name, SharedFileLockHandles* handles);
