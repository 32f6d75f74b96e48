// Random bytes for libnice's STUN transactions, from the kernel.
//
// libnice (the ICE agent inside webrtcbin) asks gnutls_rnd() for every STUN
// transaction id. gnutls 3.7, Debian 12's, keeps one generator state for each
// thread that ever asked, in a list it frees only when the library unloads;
// every call runs its ICE checks on a thread of its own, so every call left
// its generator behind for the rest of the process. This definition, exported
// from the executable, takes those requests: getrandom() is the kernel's
// CSPRNG, the source gnutls itself seeds from, so nothing gets weaker and no
// thread leaves anything behind.

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

namespace {

constexpr int kRandomFailed = -206;  // GNUTLS_E_RANDOM_FAILED

}  // namespace

extern "C" __attribute__((visibility("default"))) int gnutls_rnd(int /*level*/, void* data, size_t length) {
    auto* out = static_cast<unsigned char*>(data);
    while (length > 0) {
        const ssize_t n = getrandom(out, length, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return kRandomFailed;
        }
        out += n;
        length -= size_t(n);
    }
    return 0;
}
