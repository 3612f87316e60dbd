// The plug-in object's one lock. A host may call one object from several
// threads (its user interface stores positions while a tuning thread zaps);
// every operation that reads or writes the object's state holds this lock
// for its whole run. The operations call each other (a tune drives the dish
// through the positioner), so the thread that holds it may take it again.
#pragma once

#include <windows.h>

namespace sattuner {

class ObjectLock {
public:
    ObjectLock() { InitializeCriticalSection(&section_); }
    ~ObjectLock() { DeleteCriticalSection(&section_); }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

    // Held from construction to the end of the scope.
    class Held {
    public:
        explicit Held(ObjectLock& lock) : section_(lock.section_) {
            EnterCriticalSection(&section_);
        }
        ~Held() { LeaveCriticalSection(&section_); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        CRITICAL_SECTION& section_;
    };

private:
    CRITICAL_SECTION section_{};
};

}  // namespace sattuner
