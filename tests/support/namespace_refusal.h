#pragma once
// A process tree that may not make namespaces, as in a container whose seccomp profile
// refuses them: unshare and namespace-making clones fail with EPERM (clone3 says it does not
// exist, so the C library falls back to clone, which is then judged by its flags).

namespace test_support {

// Installs the refusal on the calling process and everything it starts from now on; for the
// child between fork and exec (it makes no allocation). False where it cannot be installed.
bool refuse_namespaces() noexcept;

}  // namespace test_support
