#pragma once

// What the benchmarks that start Kamailio share: Kamailio binds fixed
// ports, so they run again inside a private network namespace
// (testing/netns-run), and find the tree's sources and build by the
// folders they were built from unless the environment names others.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace softdesk::bench {

inline bool inPrivateNamespace() { return qEnvironmentVariable("SOFTDESK_IN_NETNS") == QLatin1String("1"); }

// Runs this program again in its own network namespace; returns only if
// that could not start (the exit code to give).
inline int runInPrivateNamespace(int argc, char** argv) {
    std::vector<char*> args{const_cast<char*>(SOFTDESK_BENCH_SOURCE_DIR "/testing/netns-run")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::perror("netns-run");
    return 1;
}

inline void useTheBuildsFolders() {
    if (qEnvironmentVariableIsEmpty("SOFTDESK_SOURCE_DIR"))
        qputenv("SOFTDESK_SOURCE_DIR", SOFTDESK_BENCH_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("SOFTDESK_BINARY_DIR"))
        qputenv("SOFTDESK_BINARY_DIR", SOFTDESK_BENCH_BINARY_DIR);
}

}  // namespace softdesk::bench
