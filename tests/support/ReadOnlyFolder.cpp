/*
 * Drops the calling thread's effective capabilities that override file permissions, and restores
 * the saved set on destruction. ReadOnlyFolder pairs that with a folder set to 0555, then back to
 * 0755.
 */
#include "support/ReadOnlyFolder.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

WithoutRootOverride::WithoutRootOverride()
{
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0; // this thread
    if (::syscall (SYS_capget, &header, capabilities) != 0)
        return;
    __user_cap_data_struct reduced[2] { capabilities[0], capabilities[1] };
    // Only the effective set is lowered and the permitted set is kept, which lets the destructor
    // raise them again.
    for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
        reduced[0].effective &= ~(1u << capability);
    lowered = ::syscall (SYS_capset, &header, reduced) == 0;
}

WithoutRootOverride::~WithoutRootOverride()
{
    if (lowered)
        ::syscall (SYS_capset, &header, capabilities);
}

// The folder's owner may change its permissions with or without the capabilities.
ReadOnlyFolder::ReadOnlyFolder (const juce::File& f) : folder (f)
{
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}
