#pragma once

// The obfuscated table written by the build from the env file.
namespace softdesk::env_store {

struct Entry {
    const char* key;
    int mask;
    int size;
    const char* bytes;
};

extern const Entry kEntries[];
extern const int kEntryCount;

}  // namespace softdesk::env_store
