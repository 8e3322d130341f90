// What every use of GMime in the mail core shares: one initialisation and owning
// pointers for its objects.
#pragma once

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace quillory::mail {

inline void InitialiseGMimeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace quillory::mail
